// The profiler display's help (-h): the usage and every resource's line, then the program's own
// values.  The device letters, each device's items and the image types are written from the
// rows of the graphics kernel's device table and of the image kinds, so that the help names
// what the program takes; the plot parameters, levels and regions follow.
#include "prf_disp_internal.h"
#include "gks.h"
#include "img.h"
#include "plt_frame.h"
#include "vykplot.h"

#include <string>

namespace {

/// Lines of the program's own help: at most this wide, later lines indented so.
constexpr size_t HELP_WIDTH = 90;
constexpr size_t HELP_INDENT = 15;

/// Text laid into the help's lines: the first after its head (two blanks after a head that
/// reaches the indent), the others indented.
std::string wrapped(const std::string &head, const std::string &text)
{
    std::string out, line = head;
    bool worded = false;  // the line holds a word after its head or indent
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        if (worded && line.size() + 1 + word.size() > HELP_WIDTH) {
            out += line + '\n';
            line.assign(HELP_INDENT, ' ');
            worded = false;
        }
        if (worded)
            line += ' ';
        else if (line.size() < HELP_INDENT)
            line.resize(HELP_INDENT, ' ');
        else if (line.size() > HELP_INDENT)
            line += "  ";
        line += word;
        worded = true;
    }
    return out + line + '\n';
}

/// An item as the help shows it: "eps (Encapsulated PostScript)", "scale=F (...)", or the
/// paper names for the paper row.
std::string item_text(const Gdevice_item &row)
{
    if (row.form == GITEM_PAPER)
        return std::string(gpaper_names()) + " (" + row.help + ")";
    std::string text = row.word;
    if (row.value[0] != '\0')
        text.append("=").append(row.value);
    return text + " (" + row.help + ")";
}

/// The device resource's lines: the letters of every device, then each device's items.
std::string device_lines()
{
    std::string letters;
    for (const Gws_type type : gtype_list()) {
        const std::string own(gtype_letters(type));
        std::string names;
        for (size_t k = 0; k < own.size(); k++)
            names.append(k == 0 ? "" : k + 1 == own.size() ? " or " : ", ").push_back(own[k]);
        letters += (letters.empty() ? "" : ", ") + names + " " + gtype_name(type);
        if (type == gtype_of_letter('\0'))
            letters += " (any other letter too)";
    }
    std::string out = wrapped(" -de dev[,file][,item...]",
                              "Output device, by its first letter: " + letters +
                                  "; a file +NAME is appended to (a PostScript plot joins the "
                                  "page of the file), |COMMAND is fed");
    for (const Gws_type type : gtype_list()) {
        std::string items;
        for (const Gdevice_item &row : gtype_items(type))
            if (!row.env_only)
                items += (items.empty() ? "" : ", ") + item_text(row);
        if (!items.empty())
            out += wrapped("", std::string(1, gtype_letter(type)) + " items: " + items);
    }
    return out;
}

/// The lines after the devices' and the images': the plot parameters, levels and regions.
constexpr const char *PROGRAM_HELP[] = {
    " -pp word[,...]  lower (the lower section: up to 7600 m, every 250 m), inv (a light",
    "               background), pscolor (PostScript in colour), psrev (reversed greys),",
    "               full (no margins: the data area fills the view, without the labels",
    "               around it), fullab (the labels inside the data area), bar, bar=min:max,",
    "               nobar, nohdr, font=NAME, and the words of the contour, vector and point",
    "               plotters",
    " -le level     A map of every station at that height: 3000m_ag (above the",
    "               ground), 3000m (above the sea), 700mb",
    " -re region    us,ne,at,se,mw,sp,nw,sw, or a region of the region file vyk.reg:",
};

}  // namespace

std::string prf_help_lines()
{
    std::string out = "prfdisp's values...\n" + device_lines();
    out += wrapped(" -of TYPE=FILE[,...]",
                   std::string("Image dumps of the window, TYPE one of: ") + PLT_image_types());
    for (const char *line : PROGRAM_HELP)
        out.append(line).push_back('\n');
    return out;
}

void prf_print_help(const res_type *keys, const res_type *positions)
{
    char prog[FILE_NAME_MAX + 1];
    RES_get_progname(prog, sizeof prog);
    MESS_print(M_PRINT, "%s: This program plots profiler data\n", prog);
    RES_help_print(prog, keys, positions);
    MESS_print(M_PRINT, "%s", prf_help_lines().c_str());
    RES_default_file_path();
    DOM_print_file(PRF_REGION_FILE);
    VYK_exit(VYK_EXIT_OK);
}
