// grd_tool.cpp: the table of 60 grids beside the variable slots, with the table's refinement
// factor and the current grid-file date, and the descriptions and printouts of grid records.
// The records' own operations and the ownership of their values are grd_record.cpp's.
#include "grd_internal.h"
#include "vykvar.h"
#include "vyk_state_internal.h"

#include <array>
#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr int DEVTYPE_BASE_LEN = 80;  // base text of a derived description
constexpr int DEVTYPE_UNITS_LEN = 50;

// Every slot starts zero-filled, and slot 0's type is set to VYK_MISS as the mark of a table never
// initialised; reset_record, slot, GRD_free_grids and GRD_get_grids test this mark and call
// GRD_init_grids lazily on first use.
constexpr std::array<GRD_report, GRD_NUM> fresh_table()
{
    std::array<GRD_report, GRD_NUM> t{};
    t[0].type = VYK_MISS;  // the mark of a table never initialised
    return t;
}

// One record holds the grid slots with the settings shared by the grid functions; every public
// function below reaches it through state().
struct TableState {
    std::array<GRD_report, GRD_NUM> grids = fresh_table();
    // Applied only when GRD_set_grid_domain copies a domain, so changing it leaves slot domains
    // set earlier untouched.
    int factor = 1;      // refinement factor of slot domains
    Date date{};         // current grid-file date
    // Callers get a pointer to this one header from GRD_get_file_info, so each grid search
    // overwrites what earlier ones left.
    GRD_info info{};     // file header shared by the grid searches
};

// A fresh table, the values its slots own released.
void reset_record(TableState &st)
{
    // Values are released only when the table was initialised, and only in slots that own them.
    if (st.grids[0].type != VYK_MISS)
        for (GRD_report &g : st.grids)
            if (grd_owns(&g)) GRD_free(&g);
    vyk::fresh(st);
}
TableState &state() { return vyk::state_record<TableState>(); }

// The slot, or NULL with a warning for a number outside the table.
GRD_report *slot(int ind, const char *who)
{
    TableState &st = state();
    if (ind < 0 || ind >= GRD_NUM) {
        MESS_print(M_WARN, "%s: Invalid grid slot: %d\n", who, ind);
        return nullptr;
    }
    // First access to any slot initialises the whole table.
    if (st.grids[0].type == VYK_MISS) GRD_init_grids();
    return &st.grids[static_cast<size_t>(ind)];
}

// A refined point count, (n - 1) f + 1 (a count without points stays); false when it would
// not fit an int.
bool refine(int n, int f, int &out)
{
    // Refining keeps the original points and puts f - 1 new points between each neighbouring pair:
    // n = 11, f = 2 gives (10 * 2) + 1 = 21. A count of 0 or less is returned as it is.
    out = n;
    if (n <= 0) return true;
    // The product is formed in long long so that a large factor is caught against INT_MAX before
    // it can overflow an int.
    const long long r = static_cast<long long>(n - 1) * f + 1;
    if (r > INT_MAX) return false;
    out = static_cast<int>(r);
    return true;
}

}  // namespace

// The operator argument is ignored, and the label always replaces grid->info.
int GRD_make_datatype(GRD_report *grid, const char * /*oper*/)
{
    if (!grid) return 0;
    char text[VAR_LABEL_LEN];
    VAR_make_datatype(grid->time, grid->ltype, grid->level, grid->var, grid->units, text);
    strfcpy(grid->info, text);
    return 0;
}

int GRD_make_devtype(GRD_report *ogrid, const GRD_report *igrid, const char *str)
{
    if (!ogrid || !igrid) return 0;
    if (!str) str = "";
    char base[DEVTYPE_BASE_LEN] = "";
    // With a variable number the base text is that variable's name. Otherwise UNIT_parse splits
    // str into a base name and units, and the units are dropped.
    if (igrid->var != 0) {
        VAR_str(base, igrid->var, nullptr);
    } else {
        char units[DEVTYPE_UNITS_LEN];
        UNIT_parse(str, base, units);
    }
    // The description is built as the base text, a space, and then str.
    std::string text = base;
    text += ' ';
    text += str;
    char label[VAR_LABEL_LEN];
    VAR_make_devtype(ogrid->time, ogrid->ltype, ogrid->level, text.c_str(), ogrid->units, label);
    strfcpy(ogrid->info, label);
    return 0;
}

namespace {

// The labels of kinds -2, -1 and 0, built in the record when they are empty.
void fill_labels(GRD_report *grid, int type)
{
    if (grid->info[0] == '\0') GRD_make_datatype(grid, nullptr);
    // A date label that is already present is kept, just as the info label is kept when it is not
    // empty.
    if (grid->datim[0] != '\0') return;
    char label[DATE_LABEL_FOR_LEN];
    if (type == -2) {
        DATE_make_label_for(grid->time, grid->model, 0, label);
    } else {
        // For kind 0 the source is folded into the model number: source 7 with model 81 gives
        // 7081.
        const int model = type == 0 ? 1000 * grid->source + grid->model : grid->model;
        DATE_make_label_for_time(grid->time, model, &grid->date, label);
    }
    strfcpy(grid->datim, label);
}

}  // namespace

int GRD_print_info(M_type level, GRD_report *grid, int type)
{
    // Nothing is printed or built when the message level is off; the result is 0 in every case.
    if (!grid || !MESS_check(level)) return 0;
    switch (type) {
    case -2:
    case -1:
        fill_labels(grid, type);
        MESS_print(level, "%s - %s\n", grid->datim, grid->info);
        break;
    case 0:
        fill_labels(grid, type);
        MESS_print(level, "%s-%s\n", grid->datim, grid->info);
        break;
    case 1:
        MESS_print(level, "Model: %d Ltype: %d Level: %d Var: %d [%s] Hour: %d Grid: %d\n",
                   grid->model, grid->ltype, grid->level, grid->var, grid->units, grid->time,
                   grid->type);
        break;
    case 2: {
        const Domain &d = grid->domain;
        if (d.proj != VYK_MISS)
            MESS_print(level, "Proj: %d Lat: %3.2f Lon: %3.2f NX: %d NY: %d DX: %3.2f DY: %3.2f\n",
                       d.proj, d.clat, d.clon, d.nx, d.ny, d.dx, d.dy);
        break;
    }
    case 3:
        GRD_make_datatype(grid, nullptr);
        MESS_print(level, "%s\n", grid->info);
        break;
    default: break;
    }
    return 0;
}

int GRD_print(M_type level, GRD_report *grid)
{
    // This returns -1 only when the level is off, which callers can tell apart from the 0 given
    // for a NULL grid.
    if (!MESS_check(level)) return -1;
    if (!grid) return 0;
    GRD_print_info(level, grid, 1);
    GRD_print_info(level, grid, 2);
    MESS_print(level, "Domain: ");
    DOM_print(level, &grid->domain);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------

int GRD_init_grids()
{
    TableState &st = state();
    for (GRD_report &g : st.grids) GRD_init(&g);
    return 0;
}

int GRD_free_grids()
{
    TableState &st = state();
    // A table never initialised is set up without freeing anything.
    if (st.grids[0].type == VYK_MISS) return GRD_init_grids();
    for (GRD_report &g : st.grids) {
        if (grd_owns(&g)) GRD_free(&g);
        GRD_init(&g);
    }
    return 0;
}

GRD_report *GRD_get_grids()
{
    TableState &st = state();
    if (st.grids[0].type == VYK_MISS) GRD_init_grids();
    return st.grids.data();
}

GRD_report *GRD_get_grid(int ind) { return slot(ind, "GRD_get_grid"); }

int GRD_set_grid(int ind, const GRD_report *grd)
{
    GRD_report *g = slot(ind, "GRD_set_grid");
    if (!g || !grd) return -1;
    GRD_copy(g, grd);
    return 0;
}

int GRD_set_grid_info(int ind, const char *str)
{
    GRD_report *g = slot(ind, "GRD_set_grid_info");
    if (!g) return -1;
    strfcpy(g->info, str);
    return 0;
}

const char *GRD_get_grid_info(int ind)
{
    const GRD_report *g = slot(ind, "GRD_get_grid_info");
    return g ? g->info : "";
}

int GRD_set_grid_date(int ind, const Date *date, const char *str)
{
    GRD_report *g = slot(ind, "GRD_set_grid_date");
    if (!g) return -1;
    if (date) g->date = *date;
    strfcpy(g->datim, str);
    return 0;
}

int GRD_set_grid_factor(int fact)
{
    TableState &st = state();
    if (fact > 0) st.factor = fact;
    return 0;
}

int GRD_get_grid_factor() { return state().factor; }

int GRD_set_grid_domain(int ind, const Domain *dom)
{
    TableState &st = state();
    GRD_report *g = slot(ind, "GRD_set_grid_domain");
    if (!g || !dom) return -1;
    // The slot now takes its domain from the caller, so source and version are cleared first.
    g->source = 0;
    g->version = 0;
    g->domain = *dom;
    // Example: nx 11 and dx 10 with factor 2 become nx 21 and dx 5, so the grid covers the same
    // extent with finer spacing. If refinement would overflow, the domain copied above stays
    // unrefined and the result is still 0.
    const int f = st.factor;
    if (f != 1) {
        Domain &d = g->domain;
        int nx = 0, ny = 0;
        if (!refine(d.nx, f, nx) || !refine(d.ny, f, ny)) {
            MESS_print(M_WARN, "GRD_set_grid_domain: refinement by %d too large, grid kept\n", f);
            return 0;
        }
        d.nx = nx;
        d.ny = ny;
        // A missing spacing is not divided.
        if (!VYK_is_miss(d.dx)) d.dx /= static_cast<float>(f);
        if (!VYK_is_miss(d.dy)) d.dy /= static_cast<float>(f);
    }
    return 0;
}

int GRD_get_grid_domain(int ind, Domain *dom)
{
    const GRD_report *g = slot(ind, "GRD_get_grid_domain");
    if (!g || !dom) return -1;
    *dom = g->domain;
    return 0;
}

int GRD_set_var(int ind)
{
    GRD_report *g = slot(ind, "GRD_set_var");
    // Grid slot ind takes its selector from variable slot ind, using that variable's first number.
    const VAR_data *v = g ? VAR_get_var(ind) : nullptr;
    if (!g || !v) return -1;
    g->var = v->var[0];
    g->time = v->time;
    g->ltype = v->ltype;
    g->level = v->level;
    strfcpy(g->units, v->units);
    return 0;
}

int GRD_alloc_grid(int ind)
{
    GRD_report *g = slot(ind, "GRD_alloc_grid");
    // The result is 0 even for a slot number outside the table.
    if (g) GRD_alloc(g);
    return 0;
}

int GRD_set_date(const Date *date)
{
    TableState &st = state();
    // NULL takes the date of the current grid file from FILE_get_date.
    if (date) st.date = *date;
    else FILE_get_date(&st.date);
    return 0;
}

int GRD_get_date(Date *date)
{
    TableState &st = state();
    if (date) *date = st.date;
    return 0;
}

GRD_info *GRD_get_file_info() { return &state().info; }
