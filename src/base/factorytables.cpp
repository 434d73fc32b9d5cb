/*
 * Holds the instrument's factory name tables and turns them into fixed-width byte fields or
 * lookups. The tables cover program names for five banks, sixteen drum kits, 128 styles, and the
 * pedal and controller functions with their codes. Every name accessor checks its index first and
 * returns an empty value when it is out of range. The function table maps both ways: from a list
 * position to a code, and from a code back to the first position that holds it.
 */
#include "base/factorytables.h"

#include "platform/bytes.h"

namespace v40 {

namespace {

// The width passed to bytes::padRight for every name field built here.
constexpr int NameWidth = 16;

// Program names of the factory banks A..E (pages 4..8), programs 0..63 of each.
constexpr const char* FactoryProgramNames[5][64] = {
    // Bank A
    {
        "Piano 1", "Piano 2", "Piano 3", "Honky-tonk",
        "E. Piano 1", "E. Piano 2", "Harpsicord", "Clavinet",
        "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
        "Marimba", "Xylophone", "Tubular Bell", "Santur",
        "Organ 1", "Organ 2", "Organ 3", "ChurchOrgan",
        "Reed Organ", "Musette", "Harmonica", "Bandoneon",
        "Nylon Gtr.", "Steel Gtr.", "Jazz Gtr.", "Clean Gtr.",
        "Muted Gtr.", "Overdrive", "Dist. gtr.", "GT.Harm.",
        "Acoustic Bs.", "Fingered Bs.", "Picked Bs. 1", "Fretless Bs.",
        "Slap Bass 1", "Slap Bass 2", "SynthBass 1", "SynthBass 2",
        "Violin", "Viola", "Cello", "Contrabass",
        "Tremolo Str.", "PizzicatoStr.", "Harp", "Timpani",
        "Strings", "Slow Strings", "SynStrings 1", "SynStrings 2",
        "Choir Aahs", "Voice Oohs", "SynVox", "OrchestraHit",
        "Trumpet", "Trombone", "Tuba", "MuteTrumpet",
        "French Horns", "Brass", "Syn.Brass1", "Syn.Brass2",
    },
    // Bank B
    {
        "SopranoSax", "Alto Sax", "Tenor Sax", "Baritone Sax",
        "Oboe 1", "EnglishHorn", "Bassoon", "Clarinet",
        "Piccolo", "Flute", "Recorder", "Pan Flute",
        "Bottle Blow", "Shaku 1", "Whistle 1", "Ocarina 1",
        "SquareWave", "Saw Wave", "Syn.Calliope", "Chiffer Lead",
        "Charang", "Solo Vox", "5Th Wave", "Bass & Lead",
        "Fantasia", "Warm Pad", "PolySynth", "Space Voice",
        "BowedGlass", "Metal Pad", "Halo Pad", "Sweep Pad",
        "Ice Rain", "SoundTrack", "Crystal", "Atmosphere",
        "Brightness", "Goblin", "Echo Drops", "Star Theme",
        "Sitar", "Banjo", "Shamisen", "Koto",
        "Kalimba", "Bagpipe", "Fiddle", "Shanai",
        "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
        "Taiko", "Melo. Tom", "Synth Drum", "ReverseCym.",
        "Gt.FretNoise", "Breath Noise", "Seashore", "Birds",
        "Telephone 1", "Helicopter", "Applause", "Gun Shot",
    },
    // Bank C
    {
        "90's Piano", "Rock Piano", "New Piano", "M1 Piano",
        "Whirly", "DW-8000 EP", "HarpsiFunk", "Clavmation",
        "SynCelesta", "Sistro", "Orgel", "SynVibes",
        "Balaphone", "Gamelan", "ChurchBell", "Celtic Plug",
        "Gospel Org.", "ClickOrgan", "Rotary Org.", "EuroPipe",
        "SmallPipe", "Fr.Musette", "Akordeon", "Cassotto",
        "L&R Ac.Gtr.", "Strings", "PedalSteel", "L&R El. Gtr.",
        "Clean Funk", "DistoMutes", "Solo Dist.", "PowerChord",
        "Upright", "Bass/Harm", "Picked Bs.2", "Fat Fretty",
        "SuperRound", "DynaSlap", "Dance Bass", "Square Bass",
        "The Strings", "ChambViola", "Cello Ens.", "ChamDBass",
        "Octave Str.", "OctavePizz.", "My dream", "SftTimpani",
        "Marcato", "Exp. Str.", "AnalogPad", "AnaStrings",
        "Doolally", "AirVoxDbl", "Glassglide", "ImpactHit",
        "FlugeHorn", "Dynabone", "OB. Tuba", "Mute Ens.",
        "Horns Ens.", "Brass Band", "Syn.Brass3", "Stz<Brass",
    },
    // Bank D
    {
        "AltoBreath", "Folk Sax", "SoftTenor", "PerkySaxes",
        "Oboe 2", "Woodwinds", "Small^Orch", "Clarn. Ens.",
        "Synth File", "BreathFlute", "Traverso", "Kawala",
        "BottleBlow", "Shaku 2", "Whistle 2", "Ocarina 2",
        "Soft Solo", "Big Lead", "PurePanLd.", "Rubby",
        "Dist.Lead", "Vox Lead", "Big Fives", "Big & Raw",
        "Thick Pad", "Soft Pad", "Farluce", "Heaven",
        "Glass Pad", "Panner Pad", "Polar Pad", "Celestial",
        "Caribean", "Rave", "BellPad", "AmbientPad",
        "ElastikPad", "Bell Choir", "Big Panner", "Odyssey",
        "Tambra", "Bouzouki", "Oud", "Kanoon",
        "Ukulele", "Jaw Harp", "Mando Trem.", "Hichiriki",
        "WindChimes", "Cowbell", "Claves", "Castanets",
        "Tsuzumi", "Oil Drum", "Rev. Tom", "Rev. Snare",
        "Heart Beat", "Laughing", "Wind", "Gallop",
        "Telephone 2", "Train", "Stadium!!", "Explosion",
    },
    // Bank E
    {
        "Piano&Strgs", "PianoPad", "Midi Piano", "Fresh Air",
        "Mark II bis", "Hard Tines", "FunkyRoads", "PianoVibes",
        "Tone Wheel", "70' Organ", "Theatre Org.", "Jimmy Org.",
        "DblBrass", "SlowSunset", "Ultra Rez", "DanceReMix",
        "R&R Guitar", "Dobro", "ElectricAc.", "Mr.Clean",
        "Hackbrett", "Gtr.Strings", "StereoDist.", "Gtr/Bass",
        "FingerDark", "Dyno Bass", "Bass/Mute", "Stick Bass",
        "Deep House", "Dr.Octave", "Rap Bass", "Zap Bass",
        "Velo Flute", "Flute/Muted", "Trump Ens.", "Lyle Stack",
        "Folk Clar.", "SectWinds", "FallAngels", "Lylesircs",
        "i3 Strings", "N-Strings", "Ravel Pad", "Dark Pad",
        "Yoshi Pad", "Swell Pad", "Light Pizz", "DblStrings",
        "LiteVoices", "DigitalAir", "Air Vox", "Ambi.Voice",
        "Airways", "Stab Pad", "Poppin'Pad", "MonoLead",
        "Jet Star", "Space Wing", "Ambience", "Glide Fx",
        "SteamCloud", "WhiteNoise", "Fragments", "Brass Fall",
    },
};

// Kits 0..15. The last two entries are the "(User 1)" and "(User 2)" placeholders, and they are
// padded like any other name.
constexpr const char* FactoryDrumKitNames[16] = {
    "GM Kit 1", "GM Kit 2", "Room Kit", "Power Kit",
    "Electronic Kit", "Analog Kit", "Dance Kit", "Jazz Kit",
    "Brush Kit", "Orchestra Kit", "Percussion Kit", "Latin Perc. Kit",
    "Arabian Kit", "SFX Kit", "(User 1)", "(User 2)",
};

// Factory styles: 0..63 bank A, 64..127 bank B. Text is Latin-1 ("\xE0" is a-grave).
constexpr const char* FactoryStyleNames[128] = {
    "8 Beat 1", "8 Beat 2", "8 Beat 3", "8 Beat 4",
    "8 Beat Analog", "8 Beat Rock", "Bt. Shuffle", "R&B",
    "16 Beat 1", "16 Beat 2", "16 Beat 3", "16 Beat 4",
    "16Beat pop", "16BeatAnalog", "16 Beat Funk", "16 Beat Rock",
    "Slow Pop", "Slow Rock 1", "Slow Rock 2", "Flipper 6/8",
    "Flipper 4/4", "Twist", "Hully Gully", "Surf Rock",
    "Party Polka", "Disco Party", "Motown", "Love Disco",
    "Disco '70", "80's Dance", "House", "Techno",
    "Progress.", "Underground", "Jungle", "Garage",
    "Rap", "Hip Hop", "Dancing Tribe", "Down Beat",
    "Bossa 1", "Bossa 2", "Bossa 3", "Samba 1",
    "Samba 2", "Beguine", "Last Rhumba", "Cha Cha Cha",
    "Tango", "Habanera", "Paso Doble", "Cumbia",
    "Bajon", "Calypso", "Reggae", "Dance Reggae",
    "Mambo", "Salsa", "Merengue", "Meneito",
    "Macarena", "Tikytikit\xE0", "Lambada", "Disco Samba",
    "I. Waltz", "Mazurka", "Polka", "German Waltz",
    "Laendler", "GermanPolka", "WaltzMusette", "French March",
    "Wien Waltz", "Slow Waltz 1", "Slow Waltz 2", "Fox Trot 1",
    "Fox Trot 2", "Big Band Fox", "Quick step", "Charleston",
    "40's Big Band", "Big Band", "Fast Big Band", "Latin Big Band",
    "Broadway", "Hollywood", "Jazz Waltz", "5/4 Swing",
    "Swing Ballad", "Medium Swing", "Be bop", "Acid Jazz",
    "Latin Jazz", "New Jazz", "Party Funk", "Groove",
    "R & B", "6/8 Blues", "Gospel", "Blues Shuffle",
    "Pub Shuffle", "Hip Blues", "R&B Funk", "Rhythm&Funk",
    "Light Rock", "Pop Rock", "Open Rock", "Heavy Rock",
    "Rock Ballad", "Half Time", "Rock & Roll", "Rock Hip Hop",
    "Country", "Country beat", "Country Bld.", "Dixieland",
    "March", "Tarantella", "Sevillana", "Gipsy",
    "9/8 Roman", "Ciftetelli", "Mariachi", "Raspa",
    "Baroque", "Minuet", "Bolero", "New Age",
};

// One row of the global window's function lists: the shown text and the code it stands for. The
// list position is the row's index in GblParamTable, not its code.
struct GblParamEntry {
    const char* text = nullptr;
    // This has no default. Every row of GblParamTable sets it explicitly.
    int code;
};

// Pedal and controller functions of the global window's lists: list position -> code.
constexpr GblParamEntry GblParamTable[GblParamCount] = {
    {"OFF", 0},
    {"START/STOP", 1},
    {"SYNC START", 2},
    {"SYNC STOP", 47},
    {"RESET", 3},
    {"TAP TEMPO", 38},
    {"TEMPO LOCK", 37},
    {"INTRO/ENDING 1", 4},
    {"INTRO/ENDING 2", 5},
    {"FILL 1", 6},
    {"FILL 2", 7},
    {"VARIATION 1", 8},
    {"VARIATION 2", 9},
    {"VARIATION 3", 10},
    {"VARIATION 4", 11},
    {"CHORD MEMORY", 12},
    {"BASS INVERSION", 13},
    {"SCALE CHANGE", 14},
    {"ARR/STY UP", 15},
    {"ARR/STY DOWN", 16},
    {"PROGRAM UP", 17},
    {"PROGRAM DOWN", 18},
    {"VARIATION UP", 19},
    {"VARIATION DOWN", 20},
    {"PUNCH IN/OUT", 21},
    {"EFFECT 1 ON/OFF", 22},
    {"EFFECT 2 ON/OFF", 23},
    {"DRUM MUTE", 24},
    {"PERC MUTE", 25},
    {"BASS MUTE", 26},
    {"ACC1 MUTE", 27},
    {"ACC2 MUTE", 28},
    {"ACC3 MUTE", 29},
    {"LOW HARM MEMORY", 39},
    {"SUSTAIN ON/OFF", 40},
    {"FADE IN/OUT", 41},
    {"ENSEMBLE ON/OFF", 42},
    {"QUARTER TONE", 44},
    {"DAMPER ON/OFF", 45},
    {"CHORD LATCH ON/OFF", 46},
    {"ACC1-3 MUTE", 48},
    {"LOW/UP1/UP2 MUTE", 49},
    {"KEYBOARD SET UP", 50},
    {"KEYBOARD SET DOWN", 51},
    {"C BUTTON ON/OFF", 52},
    {"KB VOLUME", 30},
    {"MASTER VOLUME", 43},
    {"EXPRESSION", 31},
    {"VDF CUTOFF", 32},
    {"EFFECT CONTROL", 33},
    {"DATA ENTRY", 34},
    {"A/B FADER", 53},
};

// Padding happens here, so that a table and a single-name accessor build each name the same way.
QByteArray field(const char* name)
{
    return bytes::padRight(QByteArray(name), NameWidth);
}

} // namespace

// Concatenates the 64 names of one bank in program order. A page outside
// PrgNamePageA..PrgNamePageE gives an empty array rather than an out-of-range read.
QByteArray PrgNameTable(int page)
{
    if (page < PrgNamePageA || page > PrgNamePageE)
        return {};
    QByteArray text;
    // page - PrgNamePageA selects the bank, so PrgNamePageA gives bank A and PrgNamePageA + 4
    // gives bank E.
    for (const char* name : FactoryProgramNames[page - PrgNamePageA])
        text += field(name);
    return text;
}

// Gives the same bytes as the n-th field of PrgNameTable(page). An invalid page or a program
// outside 0..63 gives an empty array.
QByteArray PrgNameField(int page, int n)
{
    if (page < PrgNamePageA || page > PrgNamePageE || n < 0 || n > 63)
        return {};
    return field(FactoryProgramNames[page - PrgNamePageA][n]);
}

// All 16 kits in kit order, each one built by field.
QByteArray DrumKitNames()
{
    QByteArray text;
    for (const char* name : FactoryDrumKitNames)
        text += field(name);
    return text;
}

// Kit 14 gives the "(User 1)" field. A kit below 0 or above 15 gives an empty array.
QByteArray DrumKitName(int kit)
{
    if (kit < 0 || kit > 15)
        return {};
    return field(FactoryDrumKitNames[kit]);
}

// n covers both banks: 0..63 are Style A and 64..127 are Style B, so the Style B list asks for 64
// + row. Any n outside 0..127 gives an empty array.
QByteArray StyleNames(int n)
{
    if (n < 0 || n > 127)
        return {};
    return field(FactoryStyleNames[n]);
}

// Maps a list position to its code, for example position 3 to code 47 (SYNC STOP). A position
// outside 0..GblParamCount - 1 gives -1.
int GblParamMap(int position)
{
    if (position < 0 || position >= GblParamCount)
        return -1;
    return GblParamTable[position].code;
}

// Converts the row's Latin-1 text. An out-of-range position gives an empty string.
QString GblParamText(int position)
{
    if (position < 0 || position >= GblParamCount)
        return {};
    return QString::fromLatin1(GblParamTable[position].text);
}

// A linear scan that returns the first position whose code matches. Code 47 gives 3 and code 53
// gives 51. Code 35 and code 36 appear in no row, so they fall through to -1.
int GblParamPosition(int code)
{
    for (int position = 0; position < GblParamCount; ++position)
        if (GblParamTable[position].code == code)
            return position;
    // No row carries the code.
    return -1;
}

} // namespace v40
