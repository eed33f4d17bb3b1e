// upa_xml.cpp: the XML form of upper-air files (written only): one root element opened by the
// header and closed, with the same name, when the file is closed; one "obs" element per
// station with its mandatory, significant and wind levels as attributes.  Texts taken from
// reports and headers are escaped; a missing value leaves its attribute out.
#include "vyk.h"
#include "upa_level.h"
#include "upa_report.h"
#include "upa_file.h"
#include "upa_file_internal.h"
#include "vyk_state_internal.h"

#include <string>

namespace {

// The same name opens the root element in open_root and closes it in xml_close, so the two tags
// always match.
constexpr const char *ROOT = "vykupa";

// Shared by every function below through state(); root_open keeps the root element from being
// opened twice, by the header and again by the first write.
struct State {
    FILE *fp = nullptr;
    int access = UPA_ACCESS_READ;
    // Filled by upa_open_stream and handed back unchanged to upa_close_stream.
    long out_start = -1;
    bool root_open = false;
};

// The record is the open file's: it lasts while the file is open (upa_file.cpp names it).
void reset_record(State &st)
{
    // Leaves the record as it is while a stream is open.
    if (!st.fp) vyk::fresh(st);
}
State &state() { return vyk::state_record<State>(); }

bool has(float v) { return !VYK_is_miss(v); }

/// A text as an attribute value: &, <, >, quotes and apostrophes as entities, controls blank.
std::string escaped(const char *text)
{
    std::string out;
    for (const char *c = text; c && *c; c++) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Bytes below a space become a blank; the cast keeps bytes of 128 and above (such as 195)
        // from reading as negative, so they are copied rather than blanked.
        default: out += static_cast<unsigned char>(*c) < ' ' ? ' ' : *c; break;
        }
    }
    return out;
}

void attr(const char *format, float v)
{
    State &st = state();
    // A missing value prints nothing, which is how an attribute is left out.
    if (has(v)) std::fprintf(st.fp, format, static_cast<double>(v));
}

/// The pressure attribute: one decimal below 100 mb.
void pres(float p)
{
    // 50 mb prints as "50.0" and 850 mb as "850".
    if (has(p)) attr(p < 100 ? " pres.mb=\"%.1f\"" : " pres.mb=\"%.0f\"", p);
}

// Writes the closing "/>", so the caller must first have written "<level" and any leading
// attribute; temps is false for the maximum-wind level.
void values(const UPA_level &l, bool temps)
{
    State &st = state();
    attr(" hght.m=\"%.0f\"", l.h);
    if (temps) {
        attr(" temp.C=\"%.1f\"", l.t);
        attr(" dewp.C=\"%.1f\"", l.td);
    }
    attr(" wdir.deg=\"%.0f\"", l.dir);
    attr(" wspd.knt=\"%.0f\"", l.spd);
    std::fputs("/>\n", st.fp);
}

void open_root(const char *datim)
{
    State &st = state();
    std::fprintf(st.fp, "<%s date=\"%s\">\n", ROOT, escaped(datim).c_str());
    st.root_open = true;
}

void mandatory(const UPA_report *r)
{
    State &st = state();
    std::fputs("  <mand_level>\n", st.fp);
    const UPA_level *m = r->man;
    if (has(m[UPA_MAN_SFC].p)) {
        std::fputs("    <level type=\"sfc\"", st.fp);
        pres(m[UPA_MAN_SFC].p);
        values(m[UPA_MAN_SFC], true);
    }
    // These levels always print whole-number pressures, without pres().
    for (int s = 1; s <= UPA_MAN_LAST; s++) {
        if (!has(m[s].p)) continue;
        std::fprintf(st.fp, "    <level pres.mb=\"%.0f\"", static_cast<double>(m[s].p));
        values(m[s], true);
    }
    if (has(m[UPA_MAN_TROP].p)) {
        std::fputs("    <level type=\"trop\"", st.fp);
        pres(m[UPA_MAN_TROP].p);
        values(m[UPA_MAN_TROP], true);
    }
    if (has(m[UPA_MAN_MWND].p)) {
        std::fputs("    <level type=\"mwnd\"", st.fp);
        pres(m[UPA_MAN_MWND].p);
        values(m[UPA_MAN_MWND], false);
    }
    std::fputs("  </mand_level>\n", st.fp);
}

void levels(UPA_report *r)
{
    State &st = state();
    std::fputs("  <sig_level>\n", st.fp);
    // Runs before the loop reads r->numsig.
    upa_surface_as_sig(r);
    for (int i = 0; i < upa_count(r->numsig, UPA_NUM_SIG); i++) {
        std::fputs("    <level", st.fp);
        pres(r->sig[i].p);
        attr(" temp.C=\"%.1f\"", r->sig[i].t);
        attr(" dewp.C=\"%.1f\"", r->sig[i].td);
        std::fputs("/>\n", st.fp);
    }
    std::fputs("  </sig_level>\n  <wnd_level>\n", st.fp);
    upa_surface_as_wind(r);
    for (int i = 0; i < upa_count(r->numwnd, UPA_NUM_WND); i++) {
        const UPA_wnd_level &w = r->wnd[i];
        std::fputs("    <level", st.fp);
        // The height is scaled by VYK_FOOT_F before it is written as metres.
        if (has(w.h)) attr(" hght.m=\"%.0f\"", w.h * VYK_FOOT_F);
        attr(" wdir.deg=\"%.0f\"", w.dir);
        attr(" wspd.knt=\"%.0f\"", w.spd);
        std::fputs("/>\n", st.fp);
    }
    std::fputs("  </wnd_level>\n", st.fp);
}

int xml_open(const char *name, int access, int)
{
    State &st = state();
    // The stream is opened into a local record, so a failed open leaves the current state
    // untouched; on success the state is replaced whole, with root_open false.
    State s;
    s.fp = upa_open_stream(name, access, false, &s.out_start);
    if (!s.fp) return -1;
    s.access = access;
    st = s;
    return FILE_fileno(st.fp);
}

int xml_close()
{
    State &st = state();
    if (st.access == UPA_ACCESS_WRITE) {
        // A written file that had neither a header nor a report still gets a root element with an
        // empty date, so the closing tag has an opening one.
        if (!st.root_open) open_root("");
        std::fprintf(st.fp, "</%s>\n", ROOT);
    }
    const int result = upa_close_stream(st.fp, st.access, st.out_start);
    // Reset to defaults so the next open starts from nothing.
    st = State{};
    return result;
}

// Only writing is supported: rewind and read return -1 and getinfo returns 1.
int xml_rewind() { return -1; }
int xml_getinfo(UPA_info *) { return 1; }

int xml_putinfo(UPA_info *info)
{
    State &st = state();
    // Only the first opening of the root takes a date; a later header adds nothing.
    if (!st.root_open) open_root(info->datim);
    return 0;
}

int xml_read(UPA_report *, int, int) { return -1; }

int xml_write(UPA_report *r, int *statnum)
{
    State &st = state();
    if (!st.root_open) open_root("");
    // %5.5d pads the WMO number to five digits, so 1234 is written as "01234".
    std::fprintf(st.fp, "<obs wmo=\"%5.5d\" id=\"%s\"", r->wmo, escaped(r->id).c_str());
    // Longitude is written only together with latitude, and only latitude is checked.
    if (has(r->lat)) {
        std::fprintf(st.fp, " lat=\"%.2f\" lon=\"%.2f\"", static_cast<double>(r->lat),
                     static_cast<double>(r->lon));
    }
    std::fputs(">\n", st.fp);
    mandatory(r);
    levels(r);
    std::fputs("</obs>\n", st.fp);
    (*statnum)++;
    return 0;
}

}  // namespace

// A positional initialiser: the functions fill the fields of UPA_backend in the order it declares
// them.
const UPA_backend UPA_xml_backend = {xml_open, xml_close, xml_rewind, xml_getinfo,
                                     xml_putinfo, xml_read, xml_write};
