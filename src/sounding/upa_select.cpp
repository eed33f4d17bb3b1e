// upa_select.cpp: the upper-air input of programs that work on one station at a time: the
// input file name, opening the file with its header and date, listing, finding and reading
// stations, and the vertical level menu, which the program's "%s.lev" file can replace.
#include "vyk.h"
#include "upa_report.h"
#include "upa_file.h"
#include "upa_select.h"
#include "vykvar.h"
#include "plt_label.h"
#include "vyk_state_internal.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Value given to FLAG_UPA_INPUT whenever the default "upa_cvt" input is chosen.
constexpr int UPA_INPUT_KIND = 20;  // flag 14 for the upper-air input
// Number of station prompts when no "identifier" resource is given; a given identifier gets one
// try.
constexpr int PROMPT_TRIES = 4;
constexpr int ID_PROMPT_LEN = 10;
// Widths at which the abbreviation, label and condition words of a menu-file line are cut.
constexpr int MENU_ABBR_LEN = 8, MENU_NAME_LEN = 30, MENU_COND_LEN = 200;
// Longer lines are read up to this length and the rest of the line is discarded.
constexpr int MENU_LINE_LEN = 400;
// Rows loaded from a menu file all carry this index, unlike built-in rows, which carry a pressure
// or a code.
constexpr int ROW_SHOWN = 1;    // the index of a row loaded from a menu file
constexpr int STATIONS_PER_LINE = 15;
constexpr const char *LEVEL_BATCH = "500";

struct Row {
    const char *name, *abbr;
    int index;
};
// Built-in menu; row 0 ("back") is kept when a menu file replaces the later rows.
constexpr Row BUILT_IN[] = {
    {"Back to previous menu", "back", 0}, {"Sea level", "sl", 2000}, {"Surface", "sfc", 2000},
    {"1000 mb", "1000mb", 1000}, {"925 mb", "925mb", 925}, {"850 mb", "850mb", 850},
    {"700 mb", "700mb", 700}, {"500 mb", "500mb", 500}, {"400 mb", "400mb", 400},
    {"300 mb", "300mb", 300}, {"250 mb", "250mb", 250}, {"200 mb", "200mb", 200},
    {"150 mb", "150mb", 150}, {"100 mb", "100mb", 100}, {"70 mb", "70mb", 70},
    {"50 mb", "50mb", 50}, {"30 mb", "30mb", 30}, {"20 mb", "20mb", 20}, {"10 mb", "10mb", 10},
    {"Tropopause", "trop", 1900}, {"Max wind", "wind", 1800}, {"Whole sounding", "snd", 1600},
};

/// The level menu: the rows and the texts they own.
struct Menu {
    // One entry more than the rows, so a zeroed entry can follow even a full set of loaded rows.
    MENU_item item[UPA_MENU_ROWS + 1] = {};
    // Own the text that item's name and abbr point to for rows loaded from a file; built-in rows
    // point to literals.
    std::string name[UPA_MENU_ROWS], abbr[UPA_MENU_ROWS];
    Menu()
    {
        int k = 0;
        for (const Row &r : BUILT_IN) {
            item[k].name = r.name;
            item[k].abbr = r.abbr;
            item[k].index = r.index;
            // Built-in rows are shown only in menu column 0.
            item[k].disp[0] = 1;
            k++;
        }
    }
};

// fd stays -1 until a file opens; counter is the read position for UPA_read_station; the two
// prompt flags are cleared once a prompt has been answered.
struct State {
    int fd = -1;
    Date date = {VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS};
    int counter = 0;
    int prompt_station = 1;
    int prompt_level = 1;
    Menu menu;
    int column = 0;
};

State &state()
{
    return vyk::state_record<State>();
}

/// A WMO number from an identifier beginning with a digit, else -9999.
int wanted_number(const char *id)
{
    // Only the leading digits count: "72451" gives 72451, "7245A" gives 7245, and an empty
    // identifier gives -9999.
    if (!std::isdigit(static_cast<unsigned char>(id[0]))) return VYK_MISS;
    errno = 0;
    const long v = std::strtol(id, nullptr, 10);
    return errno == ERANGE || v > 99999 ? VYK_MISS : static_cast<int>(v);
}

/// Whether one item of a display condition holds: "mo=" or "ft=" and a pattern.
bool item_holds(const std::string &item)
{
    // Prefixes compare regardless of case; the pattern after "=" is tested against the model or
    // forecast-time string.
    if (item.size() >= 3 && strnicmp(item.c_str(), "mo=", 3) == 0)
        return VAR_menu_display(item.c_str() + 3, VAR_get_model_str()) == 1;
    if (item.size() >= 3 && strnicmp(item.c_str(), "ft=", 3) == 0)
        return VAR_menu_display(item.c_str() + 3, VAR_get_time_str()) == 1;
    // Any other item, including an empty one, fails.
    return false;
}

/// "1" shows, "0" hides; otherwise alternatives (',') of items that must all hold ('&').
bool shown(const std::string &cond)
{
    // Example "mo=a&ft=b,mo=c": the first alternative holds only when both items hold, otherwise
    // "mo=c" is tried. An empty alternative, and so an empty condition, never holds.
    if (cond == "1") return true;
    if (cond == "0") return false;
    size_t start = 0;
    for (;;) {
        const size_t comma = cond.find(',', start);
        const std::string alt = cond.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool all = !alt.empty();
        size_t s = 0;
        for (;;) {
            const size_t amp = alt.find('&', s);
            if (!item_holds(alt.substr(s, amp == std::string::npos ? std::string::npos : amp - s))) all = false;
            if (amp == std::string::npos) break;
            s = amp + 1;
        }
        if (all) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

/// The next word of a line, cut to max characters; "" when there is none.
std::string next_word(const char *&p, size_t max)
{
    while (*p == ' ' || *p == '\t' || *p == '\r') p++;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') p++;
    // p has already passed the whole word, so the cut-off rest of a long word is not read as the
    // next word.
    return std::string(start, std::min(static_cast<size_t>(p - start), max));
}

}  // namespace

// Sets the default name and flag first, then applies each in_file value in order; "upa" in any
// case restores the default.
int UPA_in_file()
{
    FILE_set_name("upa_cvt");
    FLAG_set(FLAG_UPA_INPUT, UPA_INPUT_KIND);
    const word_list vals = RES_word_list("in_file");
    if (vals.count > 0) {
        FILE_from from;  // a convention keeps where the in_file value came from
        RES_get_from("in_file", &from);
        for (int i = 0; i < vals.count; i++) {
            if (stricmp(vals[i], "upa") == 0) {
                FILE_set_name("upa_cvt");
                FLAG_set(FLAG_UPA_INPUT, UPA_INPUT_KIND);
            } else {
                FILE_set_name_from(vals[i], &from);
            }
        }
    }
    return 0;
}

// With NULL, the date is taken from FILE_get_date.
int UPA_set_date(const Date *datim)
{
    State &st = state();
    if (datim) st.date = *datim;
    else FILE_get_date(&st.date);
    return 0;
}

int UPA_get_date(Date *datim)
{
    State &st = state();
    if (datim) *datim = st.date;
    return 0;
}

// Returns 1 when the file opens, else 0 with a warning; the kind is detected from the file.
int UPA_open_file(const char *filename)
{
    State &st = state();
    int kind = UPA_FILE_DETECT;
    st.fd = UPA_open(filename, UPA_ACCESS_READ, &kind);
    if (st.fd < 0) {
        MESS_print(M_WARN, "UPA_open_file: Unable to open file:%s\n", filename ? filename : "");
        return 0;
    }
    UPA_info *info = UPA_get_info();
    // Cleared so the label starts empty for this file's header.
    info->datim[0] = '\0';
    UPA_getinfo(st.fd, info);
    st.date = info->date;
    // Resets the read position so UPA_read_station starts at the first station.
    st.counter = 0;
    PLT_label_up_right(info->datim);
    MESS_print(M_MESS, "Date: %s\n", info->datim);
    return 1;
}

int UPA_rewind_file()
{
    State &st = state();
    UPA_rewind(st.fd);
    st.counter = 0;
    return 0;
}

int UPA_close_file()
{
    State &st = state();
    UPA_close(st.fd);
    return 0;
}

// Reads only identifiers, printing 15 per line; the file is left past its last station, so callers
// rewind before reading.
int UPA_list_stations()
{
    State &st = state();
    UPA_rewind(st.fd);
    MESS_print(M_PRINT, "Possible stations\n");
    UPA_report r;
    UPA_initialize(&r);
    for (int n = 0; UPA_read(st.fd, &r, UPA_READ_ID, &n) == 0; n++) {
        MESS_print(M_PRINT, "%4s ", r.id);
        if ((n + 1) % STATIONS_PER_LINE == 0) MESS_print(M_PRINT, "\n");
    }
    MESS_print(M_PRINT, "\n\n");
    return 0;
}

int UPA_read_station(UPA_report *report)
{
    State &st = state();
    // Passes the counter and then advances it, so successive calls read successive stations;
    // returns UPA_read's result, which is 0 on success.
    const int result = UPA_read(st.fd, report, UPA_READ_ALL, &st.counter);
    st.counter++;
    return result;
}

int UPA_get_station(const char *id, UPA_report *report)
{
    State &st = state();
    if (!id || !report) return 0;
    // A non-numeric identifier gives -9999, so only the text comparison can match.
    const int wmo = wanted_number(id);
    MESS_print(M_MESS, "Searching for %s...\n", id);
    for (int n = 0; UPA_read(st.fd, report, UPA_READ_ID, &n) == 0; n++) {
        // Identifiers compare regardless of case; a report with a missing WMO number never matches
        // by number.
        const bool match = stricmp(report->id, id) == 0 || (report->wmo != VYK_MISS && report->wmo == wmo);
        if (match) return UPA_read(st.fd, report, UPA_READ_ALL, &n) == 0 ? 1 : 0;
    }
    MESS_print(M_WARN, "UPA_get_station: No such station:%s\n", id);
    return 0;
}

int UPA_set_prompt(int val)
{
    State &st = state();
    st.prompt_station = val;
    return 0;
}

// Returns 0 only when prompting is off. "list" lists the stations and exits, "exit" exits, and
// failing to find a station exits with VYK_EXIT_NO_STATION.
int UPA_prompt_station(UPA_report *report)
{
    State &st = state();
    if (!st.prompt_station) return 0;
    const char *res = RES_get("identifier");
    const bool given = res && res[0];
    if (given && stricmp(res, "list") == 0) {
        UPA_list_stations();
        VYK_exit(VYK_EXIT_OK);
    }
    if (!given) UPA_list_stations();
    UPA_rewind_file();
    bool found = false;
    for (int attempt = 0; attempt < (given ? 1 : PROMPT_TRIES) && !found; attempt++) {
        char text[64] = "";
        if (given) {
            strfcpy(text, res);
        } else {
            VYK_prompts("Enter station to be used in the analysis: ", text, ID_PROMPT_LEN);
            MESS_print(M_PRINT, "\n");
        }
        if (stricmp(text, "exit") == 0) VYK_exit(VYK_EXIT_OK);
        // Example: "abc" becomes "ABC" and "Kabc" becomes "KABC", while "kabc" (lowercase start,
        // not three long) is kept.
        if (std::strlen(text) == 3 || !std::islower(static_cast<unsigned char>(text[0])))
            for (char *c = text; *c; c++) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        found = UPA_get_station(text, report) == 1;
    }
    // Cleared so that later calls return 0 without prompting again.
    st.prompt_station = 0;
    if (found) return 1;
    MESS_print(M_ERROR, "Unable to find a station\n");
    VYK_exit(VYK_EXIT_NO_STATION);
}

int UPA_set_prompt_level(int val)
{
    State &st = state();
    st.prompt_level = val;
    return 0;
}

// Looks for "<program>.lev". Without it the current menu stays and 0 is returned; with it, rows 1
// on are replaced and 1 is returned.
int UPA_read_level_menu()
{
    State &st = state();
    char prog[64] = "";
    RES_get_progname(prog, sizeof prog);
    char name[FILE_NAME_MAX + 1], path[FILE_NAME_MAX + 1];
    std::snprintf(name, sizeof name, "%s.lev", prog);
    FILE_add_path(RES_lookup_dir(name), name, path);
    FILE *fp = FILE_open_lookup(path, "UPA_read_level_menu");  // never a command
    if (!fp) return 0;
    Menu &m = st.menu;
    for (int k = 1; k <= UPA_MENU_ROWS; k++) m.item[k] = MENU_item{};
    int row = 1;
    char line[MENU_LINE_LEN + 1];
    while (row < UPA_MENU_ROWS && std::fgets(line, sizeof line, fp)) {
        // No newline before end of file means the line was cut, so the rest is drained to keep the
        // next read aligned.
        if (!std::strchr(line, '\n') && !std::feof(fp)) {
            int c;  // the rest of a line longer than the buffer
            while ((c = std::fgetc(fp)) != EOF && c != '\n') {
            }
        }
        line[std::strcspn(line, "\n")] = '\0';
        const char *p = line;
        const std::string abbr = next_word(p, MENU_ABBR_LEN);
        std::string label = next_word(p, MENU_NAME_LEN);
        const std::string cond = next_word(p, MENU_COND_LEN);
        // A skipped line does not advance row, so the next kept line takes its place.
        if (abbr.empty() || !shown(cond)) continue;  // the row is overwritten by the next line
        for (char &c : label)
            if (c == '_') c = ' ';
        const size_t end = label.find_last_not_of(' ');
        // Example: "_Jet_level_" becomes " Jet level " and then "Jet level"; an all-blank label
        // becomes "".
        label = end == std::string::npos ? "" : label.substr(label.find_first_not_of(' '), end + 1 - label.find_first_not_of(' '));
        m.name[row] = label;
        m.abbr[row] = abbr;
        // Points into strings owned by the menu, valid until the next menu read reassigns them.
        m.item[row].name = m.name[row].c_str();
        m.item[row].abbr = m.abbr[row].c_str();
        m.item[row].index = ROW_SHOWN;
        // A loaded row is shown only in the current menu column.
        m.item[row].disp[st.column] = 1;
        row++;
    }
    // The zeroed entry after the last loaded row.
    m.item[row] = MENU_item{};
    FILE_close(fp);
    return 1;
}

// Re-reads the menu file on each call. The answer comes from the "level" resource, else "500" in
// batch, else the menu; only the first two clear the prompt flag.
int UPA_prompt_level()
{
    State &st = state();
    UPA_read_level_menu();
    if (!st.prompt_level) return 0;
    char text[128] = "";
    const char *res = RES_get("level");
    if (res && res[0]) {
        strfcpy(text, res);
        st.prompt_level = 0;
    } else if (FLAG_batch()) {
        strfcpy(text, LEVEL_BATCH);
        st.prompt_level = 0;
    } else {
        const int got = MENU_process("\n        Vertical Level Menu\n", st.menu.item, st.column,
                                     "Enter the level: ", text, MENU_EXIT | MENU_BACK);
        if (got == 0) return 0;
        // A zero answer returns 0; a negative one other than -9999 exits.
        if (got < 0 && got != VYK_MISS) VYK_exit(VYK_EXIT_OK);
    }
    int ltype = VYK_MISS, level = VYK_MISS;
    VAR_dec_level(text, &ltype, &level);
    FLAG_set(FLAG_LEVEL, level);
    FLAG_setl(FLAG_LEVEL_TYPE, ltype);
    VAR_set_level_str(text);
    return 1;
}

// Returned rows point into the menu's strings, so they change when the menu is read again.
const MENU_item *UPA_get_level_menu() { return state().menu.item; }
