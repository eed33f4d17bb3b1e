// GRIB edition 2 product definition templates: section 4 into the system's model, time,
// variable and ensemble codes (the level in grib2_level.cpp), then the product's name.
//
// Each template is a row of a table (its number, title, whether its field is a probability,
// and the reader of its ensemble, kind and time); each reader names the octets it reads,
// counted from the start of the section as the standard counts them.  Forecast times of every
// unit are turned into the system's hours (grib_time.cpp); a statistic or a kind the codes
// have no number for is named, never read as the quantity it is made from.
#include "grib2_internal.h"
#include "vykdate.h"
#include "dom.h"
#include "grib1.h"
#include "grib2.h"
#include "vykstr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr M_type M_TRACE = M_DEBUG_C;   // templates
constexpr int MISS_CODE = VYK_MISS;

// ---------------------------------------------------------------------------------------------
// Octets of section 4 (those of every template: grib2_internal.h)
// ---------------------------------------------------------------------------------------------

namespace pds = g2_pds;

/// Ensemble and probability octets of templates 4.1, 4.2, 4.5, 4.9, 4.11 and 4.12.
namespace ens_at {
constexpr size_t TYPE = 35;          // type of ensemble forecast (4.1, 4.11)
constexpr size_t PERTURBATION = 36;  // perturbation number (4.1, 4.11)
constexpr size_t DERIVED = 35;       // derived forecast (4.2, 4.12)
constexpr size_t PROBABILITY = 37;   // probability type (4.5, 4.9)
constexpr size_t LOWER = 38, UPPER = 43;  // limits: scale factor and scaled value
}  // namespace ens_at

/// Octets of a statistically processed time range: the statistical process, the unit of the
/// range's length and the length (4 octets).
struct StatAt {
    size_t process, unit, length;
};
constexpr StatAt STAT_4_8 = {47, 49, 50}, STAT_4_9 = {60, 62, 63}, STAT_4_11 = {50, 52, 53},
                 STAT_4_12 = {49, 51, 52}, STAT_4_10 = {48, 50, 51};
namespace end_at {  // template 4.8: the end of the overall time interval
constexpr size_t YEAR = 35, MONTH = 37, DAY = 38, HOUR = 39, MINUTE = 40, SECOND = 41;
}  // namespace end_at

// The indicator of unit of time range (code table 4.4) of an hour, and the statistical process
// (code table 4.10) that is missing.
constexpr int UNIT_HOUR = 1;
constexpr int PROCESS_MISSING = 255;
constexpr int EDITION = 2;  // the code tables of the units of time

// ---------------------------------------------------------------------------------------------
// Times
// ---------------------------------------------------------------------------------------------

/// Names of the statistical processes (code table 4.10), which a statistic the codes have no
/// number for is named by.
struct ProcessName {
    int code;
    const char *name;
};
constexpr ProcessName PROCESS_NAMES[] = {
    {0, "average"},          {1, "accumulation"},       {2, "maximum"},
    {3, "minimum"},          {4, "difference"},         {5, "root mean square"},
    {6, "standard deviation"}, {7, "covariance"},       {8, "difference from end to start"},
    {9, "ratio"},            {10, "standardized anomaly"}, {11, "summation"},
    {12, "return period"},   {100, "severity"},         {101, "mode"},
};

/// The name of statistical process k, or "statistical process k".
std::string process_name(int k)
{
    for (const ProcessName &p : PROCESS_NAMES)
        if (p.code == k) return p.name;
    return "statistical process " + std::to_string(k);
}

// Statistical processes the time code holds a statistic for (average to difference).
constexpr int PROCESS_CODED_LAST = 4;
// The centres' own statistical processes (code table 4.10, 192 to 254): what they compute is
// the centre's to say (JMA's guidance states its local parameters with one), so the product
// keeps its variable and its time is the range it covers.
constexpr int PROCESS_LOCAL_FIRST = 192, PROCESS_LOCAL_LAST = 254;

bool local_process(int k) { return k >= PROCESS_LOCAL_FIRST && k <= PROCESS_LOCAL_LAST; }

/// Statistical process code of the time code (code table 4.10), 2 for any other.
int process_code(int k)
{
    switch (k) {
    case 0: return 3;
    case 1: return 4;
    case 2: return 6;
    case 3: return 7;
    case 4: return 5;
    default: return 2;
    }
}

/// The forecast time P in the unit of octet 18: signed (sign and magnitude), since a
/// statistic over the hours before the reference time (an analysed accumulation) starts
/// before it.
long long forecast_count(const G2_section &s) { return s.s(pds::FORECAST_TIME, 4); }

/// The time code of a forecast time: P in the unit of octet 18.
int forecast_time(GRIB_product &p, const G2_section &s)
{
    GRIB_time_span t;
    grib_time_add(t, t.start, forecast_count(s), EDITION, s(pds::TIME_UNIT));
    return grib_time_code(p, t);
}

/// The time code of a range from P to P + L with the statistic `code`: L as the octets of at
/// give it, or `hours` when that is not negative.
int range_time(GRIB_product &product, const G2_section &s, StatAt at, int code,
               long long hours = -1)
{
    GRIB_time_span t;
    t.stat = code;
    const long long p = forecast_count(s);
    const int u = s(pds::TIME_UNIT);
    grib_time_add(t, t.start, p, EDITION, u);
    grib_time_add(t, t.end, p, EDITION, u);
    if (hours >= 0) grib_time_add(t, t.end, hours, EDITION, UNIT_HOUR);
    else grib_time_add(t, t.end, s.u(at.length, 4), EDITION, s(at.unit));
    return grib_time_code(product, t);
}

/// A statistical process the time code has no statistic for: no time, named as stated.
int uncoded_process(GRIB_product &product, const G2_section &s, StatAt at)
{
    GRIB_time_span t;
    t.stat = -1;  // a range without a statistic's word
    const long long p = forecast_count(s);
    grib_time_add(t, t.start, p, EDITION, s(pds::TIME_UNIT));
    grib_time_add(t, t.end, p, EDITION, s(pds::TIME_UNIT));
    grib_time_add(t, t.end, s.u(at.length, 4), EDITION, s(at.unit));
    char named[64], detail[160];
    std::snprintf(named, sizeof named, "%s process %d", grib_time_stated(t).c_str(),
                  s(at.process));
    std::snprintf(detail, sizeof detail, "statistical process %d (code table 4.10) over %s",
                  s(at.process), grib_time_stated(t).c_str());
    grib_time_uncoded(product, named, detail);
    return MISS_CODE;
}

/// A statistic over the time range that the time code has none for (a standard deviation, a
/// root mean square, ...): the product is named by it and gets no variable number, never that
/// of the quantity it is a statistic of.
void statistic_named(GRIB_product &p, int k)
{
    std::string name = process_name(k);
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    grib_name_kind(p, name);
}

/// Template 4.8: the overall time interval ends at the octets end_at names (ref_date: the
/// message's reference time).  A statistic of WMO's that the time code has none for is named;
/// a centre's own process is a range of the parameter the product states.
int time_s8(GRIB_product &product, const G2_section &s, const Date &ref_date)
{
    const int k = s(STAT_4_8.process), u = s(pds::TIME_UNIT);
    const long long p = forecast_count(s), l = s.u(STAT_4_8.length, 4);
    if (k == PROCESS_MISSING && u == UNIT_HOUR && l > 250) {
        Date end{int(s.u(end_at::YEAR, 2)), s(end_at::MONTH), s(end_at::DAY), 0, 0,
                 s(end_at::HOUR), s(end_at::MINUTE), s(end_at::SECOND)};
        Date ref = ref_date;
        ref.sec = 0;
        const long long hours = (DATE_num_sec(&end) - DATE_num_sec(&ref)) / 3600 - p;
        return range_time(product, s, STAT_4_8, process_code(k), hours < 0 ? 0 : hours);
    }
    if (k > PROCESS_CODED_LAST && k != PROCESS_MISSING && !local_process(k))
        statistic_named(product, k);
    return range_time(product, s, STAT_4_8, process_code(k));
}

/// Time of the templates with a statistical process and a length at the octets of at: a
/// process of WMO's that the time code has no statistic for is a range of its statistic, named
/// (named: the product's name can give it); a centre's own process, or a missing one, leaves
/// the product without a time, named as stated.
int time_stat(GRIB_product &p, const G2_section &s, StatAt at, bool named = true)
{
    const int k = s(at.process);
    if (k <= PROCESS_CODED_LAST) return range_time(p, s, at, process_code(k));
    if (!named || k == PROCESS_MISSING || local_process(k)) return uncoded_process(p, s, at);
    statistic_named(p, k);
    return range_time(p, s, at, process_code(k));
}

// ---------------------------------------------------------------------------------------------
// Ensembles and probabilities
// ---------------------------------------------------------------------------------------------

/// A probability limit: octet n the scale factor, n+1..n+4 the value; -9999 when missing or
/// not finite.
float limit(const G2_section &s, size_t n)
{
    const float v = g2_scaled(s, n);
    return std::isfinite(v) ? v : float(MISS_CODE);
}

// Types of generating process (code table 4.3) whose probabilities are an ensemble's.
constexpr int PROCESS_ENSEMBLE = 4, PROCESS_ENSEMBLE_CORRECTED = 11;

/// The probability kinds of the variable codes for the probability types of code table 4.9
/// (below the lower limit, above the upper, between them, above the lower, below the upper):
/// an ensemble's (1 to 3: template 4.5, and ensembles' 4.9) or another forecast's (4 to 6) for
/// the first three, one kind each for the last two.
constexpr int ENSEMBLE_KINDS[] = {1, 2, 3, 7, 8}, FORECAST_KINDS[] = {4, 5, 6, 7, 8};

/// The kind of probability type pt of a product of template temp (4.5 or 4.9) and generating
/// process gen; 0 for a type the codes have no kind for.
int probability_kind(int gen, int temp, int pt)
{
    constexpr int types = int(std::size(ENSEMBLE_KINDS));
    if (pt < 0 || pt >= types) return 0;
    const bool ensemble = temp == 5 || gen == PROCESS_ENSEMBLE || gen == PROCESS_ENSEMBLE_CORRECTED;
    return ensemble ? ENSEMBLE_KINDS[pt] : FORECAST_KINDS[pt];
}

/// The probability of template temp (4.5 or 4.9): its own kind and limits; a type the codes
/// have no kind for is named by its number.
void probability(GRIB_product &p, const G2_section &s, int temp)
{
    GRIB_ensemble &en = p.en;
    en.ens = 1;
    en.ens_type = 5;
    en.ens_id = 0;
    en.ens_prod = 0;
    en.ens_smooth = 0;
    const int pt = s(ens_at::PROBABILITY);
    en.ens_prob_type = probability_kind(s(pds::PROCESS_TYPE), temp, pt);
    if (en.ens_prob_type == 0) grib_name_kind(p, "probability type " + std::to_string(pt));
    en.ens_prob_low = limit(s, ens_at::LOWER);
    en.ens_prob_up = limit(s, ens_at::UPPER);
}

/// The member kind of the codes (1 control, 2 negatively, 3 positively perturbed) of a type
/// of ensemble forecast (code table 4.6); 0, no kind named, for a multi-model forecast, a
/// missing or a local type.
int member_kind(int type)
{
    switch (type) {
    case 0:
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return 0;
    }
}

void member(GRIB_product &p, const G2_section &s)
{
    GRIB_ensemble &en = p.en;
    en.ens = 1;
    en.ens_type = member_kind(s(ens_at::TYPE));
    en.ens_id = s(ens_at::PERTURBATION);
    en.ens_prod = 1;
    en.ens_smooth = 0;
}

// Ensemble products of the codes (ens_prod): the mean and the spread.
constexpr int ENS_MEAN = 2, ENS_SPREAD = 11;

/// A derived forecast (code table 4.7): the ensemble product of the codes it is, or the words
/// that name a kind the codes have none for.
struct DerivedKind {
    int code;
    int ens_prod;       // 0: no ensemble product of the codes
    const char *words;  // the kind's name when it has none
};
constexpr DerivedKind DERIVED_KINDS[] = {
    {0, ENS_MEAN, nullptr},                  // unweighted mean of all members
    {1, ENS_MEAN, nullptr},                  // weighted mean of all members
    {2, ENS_SPREAD, nullptr},                // standard deviation about the cluster mean
    {3, 0, "Ens normalised std dev"},        // the same, normalised
    {4, 0, "Ens spread"},
    {5, 0, "Ens large anomaly index"},
    {6, 0, "Ens cluster mean"},              // unweighted mean of the cluster's members
    {7, 0, "Ens interquartile range"},
    {8, 0, "Ens min"},
    {9, 0, "Ens max"},
};

void derived(GRIB_product &p, const G2_section &s)
{
    const int code = s(ens_at::DERIVED);
    const DerivedKind *kind = nullptr;
    for (const DerivedKind &k : DERIVED_KINDS)
        if (k.code == code) kind = &k;
    if (!kind || kind->ens_prod == 0) {
        grib_name_kind(p, kind ? kind->words : "Ens derived forecast " + std::to_string(code));
        return;
    }
    GRIB_ensemble &en = p.en;
    en.ens = 1;
    en.ens_type = 5;
    en.ens_id = 0;
    en.ens_smooth = 0;
    en.ens_prod = kind->ens_prod;
}

/// "50th percentile".
std::string percentile(int p)
{
    const char *suffix = (p % 100 >= 11 && p % 100 <= 13) ? "th"
                         : p % 10 == 1                    ? "st"
                         : p % 10 == 2                    ? "nd"
                         : p % 10 == 3                    ? "rd"
                                                          : "th";
    return std::to_string(p) + suffix + " percentile";
}

// ---------------------------------------------------------------------------------------------
// Product definition templates: the ensemble description and the time code
// ---------------------------------------------------------------------------------------------

// Octets of the templates read here beyond those of template 4.0.
namespace own_at {
constexpr size_t PERCENTILE = 35;   // 4.6, 4.10: percentile value
constexpr size_t SPATIAL_PROCESS = 35;  // 4.15: statistical process over the area
constexpr size_t CONSTITUENT = 12;  // 4.40, 4.48: constituent or aerosol type, 2 octets
}  // namespace own_at

/// What a template reader is given: p what names the product beyond its codes, s the section
/// in the octets of template 4.0 (its own octets before the generating process taken out), own
/// the section as it came.
using Reader = void (*)(GRIB_product &p, const G2_section &s, const G2_section &own,
                        const Date &ref_date, GRD_report *grd);

void analysis(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    grd->time = forecast_time(p, s);
}

void member_at(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    member(p, s);
    grd->time = forecast_time(p, s);
}

void derived_at(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    derived(p, s);
    grd->time = forecast_time(p, s);
}

void probability_at(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    probability(p, s, 5);
    grd->time = forecast_time(p, s);
}

void percentile_at(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    grib_name_kind(p, percentile(s(own_at::PERCENTILE)));
    grd->time = forecast_time(p, s);
}

void statistics(GRIB_product &p, const G2_section &s, const G2_section &, const Date &ref_date, GRD_report *grd)
{
    grd->time = time_s8(p, s, ref_date);
}

void probability_over(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    probability(p, s, 9);
    // A probability's name gives its limits, not a statistic: the time is named as stated.
    grd->time = time_stat(p, s, STAT_4_9, false);
}

void percentile_over(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    grib_name_kind(p, percentile(s(own_at::PERCENTILE)));
    grd->time = time_stat(p, s, STAT_4_10);
}

void member_over(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    member(p, s);
    grd->time = time_stat(p, s, STAT_4_11);
}

void derived_over(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    derived(p, s);
    grd->time = time_stat(p, s, STAT_4_12);
}

void spatial_at(GRIB_product &p, const G2_section &s, const G2_section &, const Date &, GRD_report *grd)
{
    const int k = s(own_at::SPATIAL_PROCESS);
    grib_name_kind(p, "Spatial " + process_name(k));
    grd->time = forecast_time(p, s);
}

void constituent_at(GRIB_product &p, const G2_section &s, const G2_section &own, const Date &, GRD_report *grd)
{
    grib_name_kind(p, "Constituent " + std::to_string(own.u(own_at::CONSTITUENT, 2)));
    grd->time = forecast_time(p, s);
}

void aerosol_at(GRIB_product &p, const G2_section &s, const G2_section &own, const Date &, GRD_report *grd)
{
    grib_name_kind(p, "Aerosol " + std::to_string(own.u(own_at::CONSTITUENT, 2)));
    grd->time = forecast_time(p, s);
}

/// One product template: its number and title, whether its field is a probability, the octets
/// of its own that stand before the generating process (from octet 12), and the reader of its
/// ensemble, kind and time (ref_date: the message's reference time).
struct ProductTemplate {
    int num;
    const char *title;
    bool probability;
    size_t own_octets;
    Reader read;
};
constexpr ProductTemplate PRODUCT_TEMPLATES[] = {
    {0, "Analysis or forecast on horizontal level at a fixed time", false, 0, analysis},
    {1, "Individual ensemble member, horizontal level, fixed time", false, 0, member_at},
    {2, "Derived forecast based on all ensemble members, horizontal level, fixed time", false, 0,
     derived_at},
    {5, "Probability forecast, horizontal level, fixed time", true, 0, probability_at},
    {6, "Percentile forecast, horizontal level, fixed time", false, 0, percentile_at},
    {8, "Average, accumulation or extreme value on horizontal level at a fixed time", false, 0,
     statistics},
    {9, "Probability forecast, horizontal level/layer, time range", true, 0, probability_over},
    {10, "Percentile forecast, horizontal level/layer, time range", false, 0, percentile_over},
    {11, "Individual ensemble member, horizontal level, time range", false, 0, member_over},
    {12, "Derived forecast based on all ensemble members, horizontal level, time range", false,
     0, derived_over},
    {15, "Statistic over a spatial area, horizontal level, fixed time", false, 0, spatial_at},
    {40, "Atmospheric chemical constituent, horizontal level, fixed time", false, 2,
     constituent_at},
    {48, "Optical properties of aerosol, horizontal level, fixed time", false, 24, aerosol_at},
};

/// The section in the octets of template 4.0: the n octets of a template's own from octet 12
/// on taken out.
G2_section horizontal(const G2_section &s, size_t n)
{
    if (n == 0) return s;
    G2_section h;
    h.o = s.o;
    const size_t from = own_at::CONSTITUENT - 1;
    if (h.o.size() > from) h.o.erase(h.o.begin() + long(from),
                                     h.o.begin() + long(std::min(h.o.size(), from + n)));
    return h;
}

/// JMA's local template: the parameter alone, at the surface, at the reference time.
constexpr int JMA_LOCAL = 50008;

/// The product template numbered temp, or NULL when it is not read (JMA's local 50008 is read
/// apart).
const ProductTemplate *product_template(int temp)
{
    for (const ProductTemplate &t : PRODUCT_TEMPLATES)
        if (t.num == temp) return &t;
    return nullptr;
}

}  // namespace

int g2_product_template(GRIB_product &product, const G2_section &s, const G2_origin &o,
                        GRD_report *grd)
{
    // Nothing of an earlier product is carried into this one.
    product = GRIB_product{};
    if (s.size() < pds::SHORTEST) return 0;
    const int temp = int(s.u(pds::TEMPLATE, 2));
    if (temp == JMA_LOCAL) {
        MESS_print(M_TRACE, "JMA local sect 50008\n");
        const GribParam p = grib2_param(&product, o.source, 0, s(pds::CATEGORY), s(pds::NUMBER));
        grd->var = p.ind;
        strfcpy(grd->units, sizeof grd->units, p.units);
        grd->ltype = 1;
        grd->level = 0;
        grd->time = 0;
    } else {
        const ProductTemplate *t = product_template(temp);
        if (!t) {
            grib_refuse_read(("product template 4." + std::to_string(temp)).c_str(),
                             "GRIB_PDS: product template 4.%d is not supported: the product has "
                             "no time, level or variable, and its values are not unpacked",
                             temp);
            return 0;
        }
        const G2_section h = horizontal(s, t->own_octets);
        if (h.size() < pds::SHORTEST_HORIZONTAL) {
            grib_refuse_read("a product definition too short for its template",
                             "GRIB_PDS: a section of %zu octets is too short for product "
                             "template 4.%d: its values are not unpacked", s.size(), temp);
            return 0;
        }
        const GribParam p =
            grib2_param(&product, o.source, o.discipline, s(pds::CATEGORY), s(pds::NUMBER));
        MESS_print(M_TRACE, "4.%d: %s\n", t->num, t->title);
        t->read(product, h, s, o.date, grd);
        if (t->probability) {
            grd->var = GRIB_VAR_PROB;
            product.en.ens_prob_var = p.ind;
        } else {
            grd->var = p.ind;
        }
        strfcpy(grd->units, sizeof grd->units, p.units);
        grd->model = h(pds::PROCESS_ID);
        g2_level(product, h, grd);
    }
    MESS_print(M_TRACE, "Source: %d\n", grd->source);
    MESS_print(M_TRACE, "Model: %d\n", grd->model);
    MESS_print(M_TRACE, "Init time: %d/%d/%d %2.2d:%2.2d\n", grd->date.year, grd->date.month,
               grd->date.day, grd->date.hour, grd->date.min);
    MESS_print(M_TRACE, "Grid type: %d\n", grd->type);
    MESS_print(M_TRACE, "Grid time: %d\n", grd->time);
    MESS_print(M_TRACE, "Level type: %d\n", grd->ltype);
    MESS_print(M_TRACE, "Level: %d\n", grd->level);
    MESS_print(M_TRACE, "Variable: %d %s\n", grd->var, grd->units);
    grib_set_name(product, grd);
    grib_date_label(grd);
    return 1;
}

