// GRIB edition 1 local definitions: what the local part of a product definition section (octets
// 41 on) says of ensemble members and ensemble products, read by whoever defined it.
//
// The local part is ECMWF's when ECMWF made the product or is named its sub-centre (ECMWF's
// definitions, numbered in octet 41: the member's number and the ensemble's size at octets each
// definition places them, the product's kind in octet 43); JMA's first definition is laid out as
// ECMWF's; NCEP's (and CPTEC's, which takes NCEP's) is the ensemble extension (application 1 in
// octet 41, kind, number and product in octets 42 to 45), as is any extension of NCEP's
// ensemble sub-centre.  A definition of ECMWF's that numbers the products of an ensemble in a
// layout this decoder does not read is what tells them apart: its products are named as unread
// members and get no variable number, so that none is read as another.  Any other local part
// (another centre's, a definition that numbers no members) is passed over: the product is the
// parameter it names.
#include "grib_internal.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int ECMWF = 98, NCEP = 7, CPTEC = 46, JMA = 34;
constexpr int NCEP_ENSEMBLE_SUBCENTRE = 2;
constexpr int NCEP_ENSEMBLE_APPLICATION = 1;  // octet 41 of NCEP's extension
constexpr int LOCAL_FIRST = 41;               // the local part's first octet
constexpr int LOCAL_NUMBER = 41;              // the local definition number (ECMWF, JMA)
constexpr int MARS_TYPE = 43;                 // the product's kind (ECMWF's MARS types)
// MARS types of ensemble products: the mean and the standard deviation of the members.
constexpr int TYPE_ENSEMBLE_MEAN = 17, TYPE_ENSEMBLE_STD_DEV = 18;
// Ensemble codes of GRIB_set_var: a member of kind 1 ("Ens[N]"), the mean, the spread.
constexpr int MEMBER_KIND = 1, PROD_MEMBER = 1, PROD_MEAN = 2, PROD_SPREAD = 11;
constexpr long MEMBER_MAX = 65535;  // the largest member number of two octets

/// A local definition laid out as ECMWF's: where its member's number and its ensemble's size
/// stand (octet and octets).
struct MemberLayout {
    int owner, definition;
    int number_at, number_octets;
    int size_at, size_octets;
};
constexpr MemberLayout MEMBER_LAYOUTS[] = {
    {ECMWF, 1, 50, 1, 51, 1},   // MARS labelling or ensemble forecast data
    {ECMWF, 12, 50, 2, 63, 2},  // seasonal forecast monthly means of lagged systems
    {ECMWF, 15, 50, 2, 56, 2},  // seasonal forecast data
    {ECMWF, 16, 50, 2, 63, 2},  // seasonal forecast monthly mean data
    {ECMWF, 26, 50, 1, 51, 1},  // MARS labelling or ensemble forecast data, with hindcasts
    {ECMWF, 30, 50, 1, 51, 1},  // forecasting systems with variable resolution
    {ECMWF, 36, 50, 1, 51, 1},  // MARS labelling for the long-window 4D-Var system
    {JMA, 1, 50, 1, 51, 1},     // MARS labelling or ensemble forecast data
};

/// ECMWF's local definitions that number the products of an ensemble (a member's perturbation
/// number, or a cluster's or tube's of the members), laid out otherwise than MEMBER_LAYOUTS
/// reads: their products cannot be told apart here (as eccodes' files local.98.N.def of
/// libeccodes-data define them).
struct NumberedDefinition {
    int owner, definition;
};
constexpr NumberedDefinition UNREAD_MEMBER_DEFINITIONS[] = {
    {ECMWF, 2},   {ECMWF, 4},   {ECMWF, 10},  {ECMWF, 13},  {ECMWF, 14},  {ECMWF, 17},
    {ECMWF, 18},  {ECMWF, 19},  {ECMWF, 23},  {ECMWF, 27},  {ECMWF, 28},  {ECMWF, 29},
    {ECMWF, 31},  {ECMWF, 32},  {ECMWF, 37},  {ECMWF, 40},  {ECMWF, 49},  {ECMWF, 50},
    {ECMWF, 218}, {ECMWF, 244}, {ECMWF, 245},
};

bool numbers_unread_members(int owner, int definition)
{
    for (const NumberedDefinition &d : UNREAD_MEMBER_DEFINITIONS)
        if (d.owner == owner && d.definition == definition) return true;
    return false;
}

/// Centres whose local part is NCEP's ensemble extension.
bool ncep_extension(int owner, int subcentre, const unsigned char *pds)
{
    if (owner == NCEP && subcentre == NCEP_ENSEMBLE_SUBCENTRE) return true;
    return (owner == NCEP || owner == CPTEC) && pds[LOCAL_FIRST] == NCEP_ENSEMBLE_APPLICATION;
}

long number_at(const unsigned char *pds, int at, int octets, long len)
{
    if (at + octets - 1 > len) return 0;
    return long(grib_uint(pds + at, octets));
}

void member_of(GRIB_ensemble &en, const MemberLayout &m, const unsigned char *pds, long len)
{
    const long number = number_at(pds, m.number_at, m.number_octets, len);
    const long size = number_at(pds, m.size_at, m.size_octets, len);
    const int type = len >= MARS_TYPE ? pds[MARS_TYPE] : 0;
    if (type == TYPE_ENSEMBLE_MEAN || type == TYPE_ENSEMBLE_STD_DEV) {
        en.ens = 1;
        en.ens_type = 5;
        en.ens_id = 0;
        en.ens_prod = type == TYPE_ENSEMBLE_MEAN ? PROD_MEAN : PROD_SPREAD;
        return;
    }
    // A product of no ensemble (a deterministic forecast or analysis) is number 0 of none.
    if (number == 0 && size == 0) return;
    en.ens = 1;
    en.ens_type = MEMBER_KIND;
    en.ens_id = int(std::min(number, MEMBER_MAX));
    en.ens_prod = PROD_MEMBER;
}

/// true when the local part holds anything (encoders pad the section with zeros).
bool holds_anything(const unsigned char *pds, long len)
{
    for (long m = LOCAL_FIRST; m <= len; m++)
        if (pds[m]) return true;
    return false;
}

}  // namespace

void grib1_local_ensemble(const unsigned char *pds, long len, int centre, int subcentre)
{
    GRIB_ensemble &en = grib_ensemble();
    if (len < LOCAL_FIRST) return;
    const int owner = grib1_local_owner(centre, subcentre);
    if (ncep_extension(owner, subcentre, pds)) {
        en.ens = 1;
        en.ens_type = pds[42];
        en.ens_id = pds[43];
        en.ens_prod = pds[44];
        en.ens_smooth = pds[45];
        MESS_print(M_DEBUG_D, "Ens: %d %d %d %d\n", en.ens_type, en.ens_id, en.ens_prod,
                   en.ens_smooth);
        return;
    }
    if (!holds_anything(pds, len)) return;
    const int definition = pds[LOCAL_NUMBER];
    for (const MemberLayout &m : MEMBER_LAYOUTS)
        if (m.owner == owner && m.definition == definition) {
            member_of(en, m, pds, len);
            return;
        }
    // Any other local part says nothing this decoder reads of the product: it is the parameter
    // it names.
    if (!numbers_unread_members(owner, definition)) return;
    char words[96];
    std::snprintf(words, sizeof words, "Unread member (local definition %d of centre %d)",
                  definition, owner);
    grib_name_kind(words);
}
