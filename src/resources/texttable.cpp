/*
 * Holds the program's language-dependent texts as one constant table of id, Italian and English
 * rows, and looks them up by id. Both lookups turn an id above EnglishTextOffset into its table id
 * by subtracting the offset, then scan the rows in order, so the Italian and English text of a
 * message share one row. ResText returns the text of the language the id selects, decoded from
 * UTF-8, or an empty text when no row matches. ResTextExists runs the same search as a yes or no,
 * which tells a missing id apart from a text that happens to be empty.
 */
#include "resources/texttable.h"

#include <algorithm>
#include <iterator>

namespace v40 {

namespace {

// One row per message id, with the Italian and English text of the same message side by side, so a
// single search finds either language. The rows below point at string literals, which last for the
// whole run, so no row owns its texts.
struct TextRow {
    int id;
    const char* italian = nullptr;
    const char* english = nullptr;
};

// Every language-dependent text of the program: Italian at its id, English at id + 200.
// Access-key marks ("&") and leading or trailing blanks are part of the texts.
constexpr TextRow TextRows[] = {
    {1, "_", "_"},
    {2, "&File", "&File"},
    {3, "&Visualizza", "&View"},
    {4, "Fi&nestra", "&Window"},
    {6, "&Apri Arr", "&Open Arr"},
    {7, "&Esci", "E&xit"},
    {8, "&Chiudi", "&Close"},
    {9, "&Sovrapponi", "&Cascade"},
    {10, "Elaborazione File Style", "Processing File Style"},
    {11, "Trasmissione Style", "Loading Style"},
    {12, "Trasm. Arrangement", "Loading Arrangement"},
    {13, "Trasmissione Program", "Loading Program"},
    {14, "Formato dati _ errato", "Error reading _"},
    {15, "File assente", "File not found"},
    {16, "Dispositivo MIDI di ingresso assente", "MIDI input device not found"},
    {18, "Dispositivo MIDI di Uscita già in uso", "Output MIDI Device already in use"},
    {19, "Errore apertura dispositivo MIDI di ingresso", "Error opening MIDI input device"},
    {20, "Dispositivo MIDI di Uscita assente", "Output MIDI Device not found"},
    {21, "Errore chiusura Dispositivo MIDI di Uscita", "Error closing Output MIDI Device"},
    {26, "Disco non pronto o non formattato", "Disk not ready or not formatted"},
    {27, "Errore di lettura da disco", "Disk reading error"},
    {28, "Disco pieno", "Disk full"},
    {30, "Informazioni su ", "About "},
    {38, "Cerca Arra&ngement (ID)", "Find Arra&ngement (ID)"},
    {39, "A&ggiornamento d40DBArr", "&Update d40DBArr"},
    {40, "File d40DBArr assente", "File d40DBArrnot found"},
    {41, "File d40DBArr errato", "File d40DBArrdata error"},
    {42, "File Arrangement assente", "File Arrangement not found"},
    {43, "File d40DBArr vuoto", "File d40DBArrempty"},
    {44, "&Cancella", "&Delete"},
    {46, "Nome File", "File Name"},
    {47, "Guida Utente", "User's Guide"},
    {49, "Chiudere prima tutte le altre applicazioni", "Close before all other applications"},
    {51, "&Apri", "&Open"},
    {52, "Il file è stato modificato", "The file has changed"},
    {53, "Salvare le modifiche ?", "Save changes ?"},
    {54, "&Salva", "&Save"},
    {62, "&Preferenze", "&Preferences"},
    {63, "&Lingua", "&Language"},
    {64, "Italiano", "Italian"},
    {65, "Inglese", "English"},
    {66, "Il cambio avrà effetto alla prossima esecuzione del programma", "The change will take place next time you will run the programme"},
    {67, "Apri File", "Open File"},
    {68, "Carica Style", "Load Style"},
    {70, "Carica Program", "Load Program"},
    {71, "&Modifica", "&Edit"},
    {72, "Copia", "Copy"},
    {73, "Taglia", "Cut"},
    {74, "Incolla", "Paste"},
    {75, "Salva file come", "Save file as"},
    {76, "errore generico", "generic error"},
    {77, "File d40ArrA assente", "File d40ArrA not found"},
    {78, "File d40ArrB assente", "File d40ArrB not found"},
    {79, "File _ assente", "File _ not found"},
    {80, "Nuovo File Arr", "New File Arr"},
    {81, "SenzaNome", "Untitled"},
    {82, "Non sono consentiti più di 4 stili per file", "Not more than 4 styles per file are allowed"},
    {83, "Incolla Arrangement", "Paste Arrangement/s"},
    {84, "Cambio lingua", "Change language"},
    {85, "Apri Prg/Pgg", "Open Prg/Pgg"},
    {86, "&Nuovo Arr", "&New Arr"},
    {87, "Nuovo Prg/Pgg", "New Prg/Pgg"},
    {88, "Nuovo File Program", "New File Program"},
    {89, "Elaborazione file sty i30", "Processing file sty i30"},
    {90, "File di sola lettura", "Read only file"},
    {91, "Messaggi MIDI", "MIDI messages"},
    {92, "Cerca Arrangement (ID)", "Find Arrangement (ID)"},
    {93, "File già aperto", "File already open"},
    {94, "L'Arrangement è stato modificato.", "The Arrangement has changed."},
    {95, "Aggiorna Automaticamente d40DBArr", "Update Automatically d40DBArr"},
    {96, "Apertura di _", "Opening _"},
    {97, "Scegliere la directory del file aperto come directory di lavoro di d40DBArr ?", "Choose the directory of the opened file as working directory of d40DBArr?"},
    {99, "Elaborazione di _", "Processing _"},
    {100, "_ errato", "_ error"},
    {101, "Aggiornamento di _", "Update _"},
    {102, "Carica Arrangement", "Load Arrangement"},
    {103, "Visualizza Barra di Stato", "Show Status Bar"},
    {104, "Errore di lettura", "Reading Error"},
    {105, "Lettura di ", "Reading "},
    {106, "Tastiera", "Keyboard"},
    {107, "Carica Style (Nuovo Arr)", "Load Style (New Arr)"},
    {108, "Messaggi MIDI", "MIDI Messages"},
    {109, "Errore di scrittura su disco", "Disk writing error"},
    {110, "Impossibile trovare il percorso", "Path not found"},
    {111, "Apertura di ", "Opening "},
    {112, "Errore I/O periferica", "Error I/O device"},
    {113, "Apertura dispositivo MIDI", "Opening MIDI out device"},
    {114, "Chiusura dispositivo MIDI di uscita", "Closing MIDI out device"},
    {115, "Salva ", "Saving "},
    {116, "Formato dati errato", "Data format error"},
    {117, "Errore Apertura Dispositivo MIDI di Ingresso", "Error Opening the MIDI Input Device"},
    {118, "Il Dispositivo MIDI non sarà utilizzato", "The MIDI Device will not be used"},
    {119, "La lunghezza di un gruppo di 4 Styles deve essere inferiore a 65496 bytes", "The lenght of a 4 Styles group must be less than 65496 bytes"},
    {120, "Incolla Style/s", "Paste Style"},
    {121, "Nuovo Style", "New Style"},
    {122, "Sola Lettura", "Read Only"},
    {123, "Ingrandisci", "Maximize"},
    {124, "Trasm. Back. Seq.", "Loading Back. Seq."},
    {125, "Importa", "Import"},
    {126, "Il Program è stato modificato.", "The Program has changed."},
    {127, "Mantenere le modifiche ?", "Keep changes ?"},
    {128, "Blocco Note", "Notebook"},
    {129, "Morvek/File Manager per KORG d40M, iS35, iS40/50 (Arranger/Tastiera)", "Morvek/File Manager for KORG d40M, iS35, iS40, iS50 (Arranger/Keyboard)"},
    {130, "Errore accesso dispositivo MIDI di uscita", "Error accessing MIDI output device"},
    {131, "Versione 4.0, 2004 (release 11 marzo 2004)", "Version 4.0, 2004 (release 11th March 2004)"},
    {138, "Canali MIDI", "MIDI channels"},
    {143, "Apri Sty", "Open Sty"},
    {144, "Apri Gbl", "Open Gbl"},
    {145, "Apri Bsq", "Open Bsq"},
    {146, "Importazione di ", "Importing "},
    {147, "Stampa", "Print"},
    {148, "Lista", "List"},
    {149, "Tabella", "Table"},
    {150, "Selezione Automatica Program", "Auto Program Selection"},
    {151, "Dispositivo MIDI di uscita", "MIDI out device"},
    {152, "Dispositivo MIDI di ingresso", "MIDI in device"},
    {153, "(vuoto)", "(empty)"},
    {154, "Dispositivo MIDI di ingresso già in uso", "Input MIDI Device already in use"},
    {155, "Il nome _ supera i 24 caratteri: d40DBArr non può contenerlo",
     "The name _ is longer than 24 characters: d40DBArr cannot hold it"},
    {156, "Questi nomi superano i 24 caratteri: d40DBArr non può contenerli\r\n_",
     "These names are longer than 24 characters: d40DBArr cannot hold them\r\n_"},
    {157, "Il testo del Blocco Note supera di _ byte i 32000 del suo file: accorcialo, non è stato salvato",
     "The notebook text is _ bytes longer than the 32000 its file holds: shorten it, it has not been saved"},
    {158, "Un altro salvataggio ha messo degli stili negli stessi posti di questo file: restano lì, e questi stili sono stati salvati accanto:\r\n_",
     "Another save put styles into the same places of this file: they stay there, and these styles were saved beside them:\r\n_"},
    {159, "Un altro salvataggio ha messo questi stili nei posti che questa finestra ha svuotato: restano nel file:\r\n_",
     "Another save put these styles into places this window emptied: they stay in the file:\r\n_"},
};

} // namespace

// Maps the id to a table id and a language, then searches the rows linearly. For example, 208 is
// above 200, so english is true and base is 8, and row 8 gives "&Close"; id 8 itself gives
// "&Chiudi".
QString ResText(int id)
{
    // The test is strictly above, so 200 counts as Italian and is searched as table id 200, which
    // no row holds, giving the empty text. Every id from 201 up counts as English, including ids
    // beyond the table.
    const bool english = id > EnglishTextOffset;
    // Ids from 401 up give a base from 201 up, and zero or negative ids stay as they are; neither
    // matches any row, so both end in the empty text.
    const int base = english ? id - EnglishTextOffset : id;
    // find_if stops at the first row with this id, so if two rows shared an id the earlier one
    // would win. The rows are in rising id order, but the scan does not depend on it.
    const auto* row = std::find_if(std::begin(TextRows), std::end(TextRows),
                                   [base](const TextRow& r) { return r.id == base; });
    // A missing id, such as 5 or 205 (there is no row 5), returns an empty QString instead of
    // failing. Only ResTextExists lets a caller tell this apart from an empty text.
    if (row == std::end(TextRows))
        return {};
    // The literals hold accented letters, such as the Italian "è", as UTF-8 bytes, so they are
    // decoded as UTF-8. Decoding them as Latin-1 would split each such letter into two characters.
    return QString::fromUtf8(english ? row->english : row->italian);
}

// Uses the same mapping and search as ResText, but only reports whether a row is found, without
// choosing a language or building a string. For example, 353 gives base 153, which the table
// holds, so the result is true; 205 gives base 5, which it does not, so the result is false.
bool ResTextExists(int id)
{
    // This must stay the same mapping as in ResText, or the two would disagree about which ids
    // exist.
    const int base = id > EnglishTextOffset ? id - EnglishTextOffset : id;
    return std::any_of(std::begin(TextRows), std::end(TextRows),
                       [base](const TextRow& r) { return r.id == base; });
}

} // namespace v40
