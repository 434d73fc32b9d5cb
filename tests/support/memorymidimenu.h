/*
 * Stores each flag and caption in a map keyed by entry and index. An entry is created on its first
 * write, and reads of an entry never written answer the defaults, so reading leaves the map
 * unchanged.
 */
#pragma once
// In-memory device and thru menu state for tests: every entry starts unchecked, enabled,
// visible and without caption.
#include "midi/midimenu.h"

#include <map>
#include <utility>

namespace v40::test {

class MemoryMidiMenu : public MidiMenu {
public:
    struct Entry {
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        QString caption;
    };

    bool checked(MidiMenuEntry entry, int index = 0) const override { return get(entry, index).checked; }
    void setChecked(MidiMenuEntry entry, int index, bool on) override { at(entry, index).checked = on; }
    bool enabled(MidiMenuEntry entry, int index = 0) const override { return get(entry, index).enabled; }
    void setEnabled(MidiMenuEntry entry, int index, bool on) override { at(entry, index).enabled = on; }
    bool visible(MidiMenuEntry entry, int index = 0) const override { return get(entry, index).visible; }
    void setVisible(MidiMenuEntry entry, int index, bool on) override { at(entry, index).visible = on; }
    QString caption(MidiMenuEntry entry, int index = 0) const override { return get(entry, index).caption; }
    void setCaption(MidiMenuEntry entry, int index, const QString& text) override { at(entry, index).caption = text; }

private:
    using Key = std::pair<MidiMenuEntry, int>;
    static Key key(MidiMenuEntry entry, int index)
    {
        // Only the two device lists are indexed; for any other entry the index is dropped. So
        // setChecked(e, 3, on) and checked(e) use the same entry.
        const bool indexed = entry == MidiMenuEntry::DevMIDIOut || entry == MidiMenuEntry::DevMIDIIn;
        return {entry, indexed ? index : 0};
    }
    Entry& at(MidiMenuEntry entry, int index) { return entries_[key(entry, index)]; }
    Entry get(MidiMenuEntry entry, int index) const
    {
        const auto it = entries_.find(key(entry, index));
        // Returns a copy, so a read never inserts, while at() inserts a default Entry through
        // operator[].
        return it == entries_.end() ? Entry{} : it->second;
    }
    std::map<Key, Entry> entries_;
};

} // namespace v40::test
