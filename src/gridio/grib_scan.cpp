// A small scanner of the GRIB framings' text (the heading line, the LDM bulletin's sequence
// number and heading, the size line), with the rules of the C library's formatted input: a
// white-space directive takes any run of white space (none too), a literal must match or the
// mismatching character stays in the stream, a conversion takes at least one character.
#include "grib_internal.h"
#include "vykstr.h"

#include <cctype>
#include <cstring>

namespace {

bool is_ws(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void grib_scan_ws(FILE *fp)
{
    int c;
    while ((c = std::getc(fp)) != EOF && is_ws(c)) {
    }
    if (c != EOF) std::ungetc(c, fp);
}

GRIB_scan grib_scan_char(FILE *fp, int want)
{
    const int c = std::getc(fp);
    if (c == EOF) return GRIB_SCAN_EOF;
    if (c == want) return GRIB_SCAN_OK;
    std::ungetc(c, fp);
    return GRIB_SCAN_NO;
}

GRIB_scan grib_scan_until(FILE *fp, const char *stop, char *out, int max)
{
    int n = 0, c = EOF;
    while (n < max && (c = std::getc(fp)) != EOF) {
        if (std::strchr(stop, c) != nullptr && c != '\0') {
            std::ungetc(c, fp);
            break;
        }
        if (out) out[n] = static_cast<char>(c);
        n++;
    }
    if (out) out[n] = '\0';
    if (n == 0) return c == EOF ? GRIB_SCAN_EOF : GRIB_SCAN_NO;
    return GRIB_SCAN_OK;
}

GRIB_scan grib_scan_number(FILE *fp, long *v)
{
    grib_scan_ws(fp);
    int c = std::getc(fp);
    if (c == EOF) return GRIB_SCAN_EOF;
    bool neg = false;
    if (c == '-' || c == '+') {
        neg = c == '-';
        c = std::getc(fp);
    }
    if (c == EOF || !std::isdigit(c)) {
        if (c != EOF) std::ungetc(c, fp);
        return GRIB_SCAN_NO;
    }
    long r = 0;
    while (c != EOF && std::isdigit(c)) {
        if (r < 100000000000L) r = r * 10 + (c - '0');
        c = std::getc(fp);
    }
    if (c != EOF) std::ungetc(c, fp);
    *v = neg ? -r : r;
    return GRIB_SCAN_OK;
}

GRIB_scan grib_scan_text(FILE *fp, const char *s)
{
    for (; *s; s++) {
        const GRIB_scan r = grib_scan_char(fp, static_cast<unsigned char>(*s));
        if (r != GRIB_SCAN_OK) return r;
    }
    return GRIB_SCAN_OK;
}

GRIB_scan grib_scan_heading(FILE *fp, char *heading)
{
    grib_scan_ws(fp);
    char h[GRIB_HEADING_MAX + 1];
    const GRIB_scan r = grib_scan_until(fp, "\r\n", h, GRIB_HEADING_MAX);
    if (r != GRIB_SCAN_OK) return r;
    grib_scan_ws(fp);
    strfcpy(heading, GRIB_HEADING_MAX + 1, h);
    return GRIB_SCAN_OK;
}
