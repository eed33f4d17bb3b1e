// vykup.h: the functions of higher folders that core calls, declared here so that core needs
// none of their headers (the build lets core see core only).  Each call is an exception to the
// layering, listed with the folder layout; both are made by resource conversion (res_conv.cpp):
//   - a domain or region text goes to the domain decoder of the geometry folder (src/geo),
//     whose header dom.h includes this one rather than declaring it again;
//   - a device word goes to the device table of the graphics folder (src/graphics), whose rows
//     hold the letters that name the devices (gks.h includes this one).
//
// Results as in the owners' headers: DOM_decode the kind of text decoded or -1,
// gtype_of_letter a workstation type.
#ifndef VYKUP_H
#define VYKUP_H

/// The georeference of a map, grid, image or diagram (core's vykrec.h).
struct Domain;

/// Decodes a domain text into domain (src/geo).
int DOM_decode(const char *str, Domain *domain);

/// The workstation type (Gws_type, gks.h) whose row of the device table names it by the letter,
/// any case ('P' PostScript, 'H' or 'Q' HP-GL/2, 'M' the metafile, 'W' the loop window); the own
/// window (1) for any other letter and for '\0' (src/graphics).
int gtype_of_letter(char letter);

#endif
