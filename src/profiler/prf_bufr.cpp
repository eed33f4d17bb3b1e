// The BUFR back end of the profiler reader: bulletin files, each message behind a heading of a
// few text lines (a line of asterisks, a WMO abbreviated heading, control lines), or none (bare
// messages one after the other).  The WMO framing of each bulletin (start of heading, sequence
// number, abbreviated heading, the message, end of text, each part after carriage returns and
// a line feed) is heading text as well.  The back end finds the next message by its "BUFR"
// mark, frames it in its buffer and hands it to the message decoder (prf_bufr_decode.cpp), one
// data subset per report.
//
// A "BUFR" mark begins a message only when an edition follows it: the mark in a heading line
// ("IUPA51 BUFR KWBC 141200") is heading text, and the detection of bulletin files takes marks
// by the same rule.
//
// Framing trusts nothing in the file: octets before a message that are not heading text are
// skipped with a warning; a message whose total length is too small, larger than the buffer,
// or not ending in "7777" where its length says is skipped with a warning (by its length when
// "7777" stands there, else by looking for the next "BUFR" after its mark), and so is a
// truncated one.  A message whose sections do not fit its total length is skipped past its
// mark only: a length that lies may reach a later message's "7777".  The warnings name the
// file and are counted by kind (PRF_warn).  Opening and rewinding both start the file again at
// its first octet.
#include "prf_internal.h"
#include "vyk_state_internal.h"

#include <cstdio>
#include <cstring>
#include <sys/types.h>
#include <vector>

namespace {

/// Handle of an open bulletin file (there is one at most).
constexpr int BUFR_HANDLE = 1;
/// The largest message read (octets); larger ones are skipped.
constexpr size_t MAX_MESSAGE = 20000;
/// Section 0: "BUFR", the total length (3 octets) and the edition.
constexpr size_t SECTION0 = 8;
constexpr const char MAGIC[] = "BUFR";
constexpr const char END_MARK[] = "7777";
constexpr size_t MARK_LEN = 4;
/// The smallest total length that can hold sections 0 to 5.
constexpr size_t MIN_MESSAGE = SECTION0 + 17 + 7 + 4 + MARK_LEN;
/// Editions decoded (their sections 1 agree in what is read); others are skipped.
constexpr int EDITION_2 = 2, EDITION_3 = 3;
/// Longest heading line traced.
constexpr int HEADING_LINE = 79;

/// The total length that section 0 (its 8 octets from the mark) states.
size_t total_length(const unsigned char *s0)
{
    return (size_t{s0[4]} << 16) | (size_t{s0[5]} << 8) | s0[6];
}

/// The newest edition a message may have to be taken for one (editions the decoder does not
/// read are then skipped with a message naming them).
constexpr int LAST_EDITION = 15;

/// Whether the mark of section 0 (its 8 octets from the mark) begins a message: its edition
/// octet is one of an edition, not text ("BUFR" in a heading line, "IUPA51 BUFR KWBC 141200",
/// is followed by text).
bool begins_message(const unsigned char *s0)
{
    return s0[7] <= LAST_EDITION;
}

struct State {
    FILE *fp = nullptr;
    std::vector<unsigned char> octets;  // the current message after section 0
    PRF_bufr_message msg;
    bool in_message = false;            // msg holds subsets not yet read
};
// The record is the open file's: it lasts while the file is open (prf.cpp names it).
void reset_record(State &st)
{
    if (!st.fp) vyk::fresh(st);
}
State &bufr_state()
{
    return vyk::state_record<State>();
}

/// The octets passed over while looking for a message: heading text, or junk.
struct Passed {
    long long count = 0;
    long long junk = 0;   // octets that cannot belong to a heading
    char line[HEADING_LINE + 1] = "";
    int line_len = 0;
};

/// Octets a bulletin heading may hold: printable text, tabs, line ends, and the start- and
/// end-of-message controls.
bool heading_octet(int c)
{
    return (c >= 0x20 && c < 0x7f) || c == '\t' || c == '\n' || c == '\r' || c == 0x01 ||
           c == 0x03;
}

void pass_octet(Passed &p, int c, bool trace)
{
    p.count++;
    if (!heading_octet(c))
        p.junk++;
    if (!trace)
        return;
    if (c == '\n' || c == '\r') {
        if (p.line_len > 0)
            MESS_print(M_DEBUG, "Heading: %s\n", p.line);
        p.line_len = 0;
    } else if (p.line_len < HEADING_LINE) {
        p.line[p.line_len++] = c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.';
        p.line[p.line_len] = '\0';
    }
}

/// First octets of the bulletin forms read by their first octet alone: a line of asterisks, an
/// empty line, a heading beginning with 'G'.
constexpr unsigned char FIRST_OCTETS[] = {'*', '\n', 'G'};

}  // namespace

bool PRF_bufr_starts(const unsigned char *head, size_t n)
{
    if (n == 0)
        return false;
    for (unsigned char c : FIRST_OCTETS)
        if (head[0] == c)
            return true;
    // Heading text (a WMO frame, or nothing before bare messages) up to a mark that begins a
    // message, as the framing takes marks: a mark in the heading text is heading text.
    for (size_t i = 0; i + SECTION0 <= n; i++) {
        if (std::memcmp(head + i, MAGIC, MARK_LEN) == 0 && begins_message(head + i))
            return total_length(head + i) >= SECTION0;
        if (!heading_octet(head[i]))
            return false;
    }
    return false;
}

namespace {

/// Whether the mark just read (the stream after it) begins a message; the stream stays where
/// it was.  A mark that the end of the file cuts short is taken for one (and named truncated).
bool mark_begins_message(FILE *fp)
{
    unsigned char s0[SECTION0];
    const off_t after = ftello(fp);
    const size_t got = std::fread(s0 + MARK_LEN, 1, SECTION0 - MARK_LEN, fp);
    fseeko(fp, after, SEEK_SET);
    return got < SECTION0 - MARK_LEN || begins_message(s0);
}

/// Moves the stream to the next "BUFR" mark that begins a message (left in the stream): its
/// offset, or -1 at the end of the file.  What is passed over is warned about unless it may be
/// a heading.
long long find_mark(FILE *fp)
{
    const bool trace = MESS_check(M_DEBUG) != 0;
    const long long start = ftello(fp);
    Passed passed;
    size_t matched = 0;
    int c;
    while ((c = getc_unlocked(fp)) != EOF) {
        if (c == MAGIC[matched]) {
            if (++matched < MARK_LEN)
                continue;
            if (mark_begins_message(fp))
                break;
            // A mark within heading text: passed over as the text it is.
            for (size_t k = 0; k < MARK_LEN; k++)
                pass_octet(passed, MAGIC[k], trace);
            matched = 0;
            continue;
        }
        // Octets of a partial match are passed over (none of them starts a mark again).
        for (size_t k = 0; k < matched; k++)
            pass_octet(passed, MAGIC[k], trace);
        matched = c == MAGIC[0] ? 1 : 0;
        if (matched == 0)
            pass_octet(passed, c, trace);
    }
    if (c == EOF)
        for (size_t k = 0; k < matched; k++)
            pass_octet(passed, MAGIC[k], trace);
    if (passed.line_len > 0 && trace)
        MESS_print(M_DEBUG, "Heading: %s\n", passed.line);
    if (passed.junk > 0)
        PRF_warn("PRF_read", PRF_AT_OCTETS, start,
                 "%lld octets at offset %lld that are not a bulletin heading skipped",
                 passed.count, start);
    if (c == EOF)
        return -1;
    const long long mark = start + passed.count;
    if (trace)
        MESS_print(M_DEBUG, "Message at offset %lld\n", mark);
    return mark;
}

/// Whether "7777" stands at the stated end of the message at offset mark (stream moved).
bool ends_at(FILE *fp, long long mark, size_t length)
{
    char tail[MARK_LEN];
    return fseeko(fp, static_cast<off_t>(mark + length - MARK_LEN), SEEK_SET) == 0 &&
           std::fread(tail, 1, MARK_LEN, fp) == MARK_LEN &&
           std::memcmp(tail, END_MARK, MARK_LEN) == 0;
}

/// Skips the message at offset mark: past its stated end when "7777" stands there, else past
/// its mark only, so that a message inside its stated length is still found.
void skip_message(FILE *fp, long long mark, size_t length)
{
    if (length >= MIN_MESSAGE && ends_at(fp, mark, length))
        return;  // the stream stands past the end
    fseeko(fp, static_cast<off_t>(mark + MARK_LEN), SEEK_SET);
}

/// Frames the message whose mark was found at offset mark: 1 ready to decode, 0 skipped (with
/// a warning), -1 at the end of the file.
int frame_message(FILE *fp, long long mark)
{
    State &state = bufr_state();
    unsigned char s0[SECTION0];
    if (std::fread(s0 + MARK_LEN, 1, SECTION0 - MARK_LEN, fp) != SECTION0 - MARK_LEN) {
        PRF_warn("PRF_read", PRF_AT_MESSAGE, mark, "truncated in section 0");
        return -1;
    }
    const size_t length = total_length(s0);
    const int edition = s0[7];
    PRF_bufr_message &msg = state.msg;
    msg.offset = mark;
    msg.edition = edition;
    if (MESS_check(M_DEBUG))
        MESS_print(M_DEBUG, "Length %zu  edition %d\n", length, edition);
    const bool edition_read = edition == EDITION_2 || edition == EDITION_3;
    if (!edition_read)
        PRF_warn("PRF_read", PRF_AT_MESSAGE, mark, "edition %d is not read; skipped", edition);
    else if (length < MIN_MESSAGE)
        PRF_warn("PRF_read", PRF_AT_MESSAGE, mark, "total length %zu is too small; skipped",
                 length);
    else if (length > MAX_MESSAGE)
        PRF_warn("PRF_read", PRF_AT_MESSAGE, mark,
                 "total length %zu is beyond the %zu octets read; skipped", length, MAX_MESSAGE);
    if (!edition_read || length < MIN_MESSAGE || length > MAX_MESSAGE) {
        skip_message(fp, mark, length);
        return 0;
    }
    state.octets.resize(length - SECTION0);
    const size_t got = std::fread(state.octets.data(), 1, state.octets.size(), fp);
    if (got != state.octets.size() ||
        std::memcmp(state.octets.data() + got - MARK_LEN, END_MARK, MARK_LEN) != 0) {
        if (got != state.octets.size())
            PRF_warn("PRF_read", PRF_AT_MESSAGE, mark, "truncated: %zu of %zu octets; skipped",
                     got + SECTION0, length);
        else
            PRF_warn("PRF_read", PRF_AT_MESSAGE, mark,
                     "does not end in \"7777\" at its total length %zu; skipped", length);
        fseeko(fp, static_cast<off_t>(mark + MARK_LEN), SEEK_SET);
        return 0;
    }
    switch (PRF_bufr_parse(state.octets.data(), state.octets.size(), &msg)) {
    case PRF_BUFR_READY: return 1;
    case PRF_BUFR_REFUSED: return 0;  // the stream stands past its end
    case PRF_BUFR_UNFRAMED: break;
    }
    // A total length that the sections belie may reach into the messages after this one (up
    // to a later "7777"): they are looked for after its mark.
    fseeko(fp, static_cast<off_t>(mark + MARK_LEN), SEEK_SET);
    return 0;
}

/// Frames the next message that can be decoded: true, or false at the end of the file.
bool next_message()
{
    State &state = bufr_state();
    for (;;) {
        const long long mark = find_mark(state.fp);
        if (mark == -1)
            return false;
        const int framed = frame_message(state.fp, mark);
        if (framed == -1)
            return false;
        if (framed == 1)
            return true;
    }
}

int open_file(const char *filename, int access)
{
    State &state = bufr_state();
    if (access != 0 || !FILE_is_file(filename))  // bulletin files are read only
        return -1;
    FILE *fp = FILE_open_lookup(filename, "PRF_open");
    if (fp == nullptr)
        return -1;
    state = State();
    state.fp = fp;
    state.octets.reserve(MAX_MESSAGE);
    return BUFR_HANDLE;
}

int read_report(PRF_report *report, int *);
int rewind_file();

/// Bulletins have no header: the file's date is the time of its first report, when it has
/// one (the file is read again from its start afterwards).
int getinfo(PRF_info *info)
{
    State &state = bufr_state();
    PRF_report first;
    if (read_report(&first, nullptr) == 1) {
        Date d = state.msg.date;
        if (!VYK_is_miss(d.year) && !VYK_is_miss(d.month) && !VYK_is_miss(d.day) &&
            !VYK_is_miss(d.hour)) {
            if (VYK_is_miss(d.min))
                d.min = 0;
            d.sec = 0;
            const int64_t seconds = DATE_num_sec(&d);
            DATE_get_gmdate(&seconds, &info->date);
            DATE_make_label(&info->date, info->datim, sizeof info->datim);
        }
    }
    rewind_file();
    return 0;
}

int read_report(PRF_report *report, int *)
{
    State &state = bufr_state();
    if (state.fp == nullptr)
        return -1;
    for (;;) {
        if (!state.in_message) {
            if (!next_message())
                return -1;
            state.in_message = true;
        }
        if (PRF_bufr_subset(&state.msg, report) == 1)
            return 1;
        state.in_message = false;
    }
}

/// Back to the first message: reading starts again exactly as after the open.
int rewind_file()
{
    State &state = bufr_state();
    if (state.fp != nullptr) {
        std::rewind(state.fp);
        state.in_message = false;
        state.msg = PRF_bufr_message();
    }
    return 0;
}

int close_file()
{
    State &state = bufr_state();
    if (state.fp != nullptr)
        std::fclose(state.fp);
    state = State();
    return 0;
}

}  // namespace

const PRF_backend PRF_bufr = {open_file, getinfo, read_report, rewind_file, close_file,
                              nullptr};
