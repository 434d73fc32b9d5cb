#pragma once
// The database windows' tests: the main window of the arrangement window tests, a database
// whose working folder is the start folder, and the editor and the find window opened from
// the menus.
#include "arrangements/arrwindow.h"
#include "dbarr/frmeditdbarr.h"
#include "dbarr/frmfindid.h"
#include "files/dbarr.h"
#include "files/dbarrfile.h"
#include "files/filestate.h"
#include "platform/bytes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace v40::test {

struct DbEntry {
    QByteArray name;
    int id;
};

class DBArrWindowTest : public ArrWindowTest {
protected:
    void SetUp() override
    {
        ArrWindowTest::SetUp();
        DBArrWinOpen = false;
        DBArrListRefill = nullptr;
        DBArrBuf.clear();
        FindIDFileID = 0;
    }
    void TearDown() override
    {
        ArrWindowTest::TearDown();
        DBArrWinOpen = false;
        DBArrListRefill = nullptr;
        DBArrBuf.clear();
    }

    // A database of the start folder listing the entries from slot 3 on.
    QByteArray Db(const std::vector<DbEntry>& entries, const QString& workFolder = {}) const
    {
        QByteArray db = DBArrEmptyImage(workFolder.isEmpty() ? folder.folder() : workFolder);
        int k = DBArrSlotFirst;
        for (const DbEntry& e : entries) {
            const int off = DBArrSlotOffset(k++);
            db.replace(off, DBArrNameSize, bytes::padRight(e.name, DBArrNameSize, ' '));
            db[off + 24] = static_cast<char>(e.id & 0xFF);
            db[off + 25] = static_cast<char>(e.id >> 8);
            db[DBArrIdTableOffset + e.id - 3] = 1;
        }
        return db;
    }
    void WriteDb(const std::vector<DbEntry>& entries) const { file(QStringLiteral("d40DBArr"), Db(entries)); }
    QByteArray DbFile() const { return folder.read(QStringLiteral("d40DBArr")); }

    // View > d40DBArr.
    frmEditDBArr* Editor()
    {
        main->mnuWEditDBArr_Click();
        return qobject_cast<frmEditDBArr*>(FrmEditDBArr.data());
    }
    // Edit > Find Arrangement (ID).
    frmFindID* Finder()
    {
        main->mnuWFindID_Click();
        return qobject_cast<frmFindID*>(FrmFindID.data());
    }
    // Types the ID, presses OK and lets the search run.
    void Find(frmFindID* f, const QString& id)
    {
        f->Text1->setText(id);
        f->CommOK_Click();
        timers.advance(10);
    }
    static QStringList Rows(const ChildWindow* w)
    {
        QStringList rows;
        for (int i = 0; i < w->ListCount(); ++i)
            rows << w->ListText(i);
        return rows;
    }
    static void ClickRow(frmEditDBArr* e, int row)
    {
        e->List1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        emit e->List1->clicked(e->List1->model()->index(row, 0));
    }
    // The arrangement window showing `name` (no extension), if one is open.
    frmArrU* ArrWindow(const QString& name) const
    {
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmArrUInst[n]) && FrmArrUInst[n]->windowTitle().contains(name + ".arr"))
                return qobject_cast<frmArrU*>(FrmArrUInst[n].data());
        return nullptr;
    }
    static std::vector<QByteArray> Select(int ch, int lsb, int program)
    {
        return {Bytes({0xB0 | ch, 0x00, 0x00}), Bytes({0xB0 | ch, 0x20, lsb}), Bytes({0xC0 | ch, program})};
    }
};

} // namespace v40::test
