// vykup.h: the function of a higher folder that core calls, declared here so that core needs
// none of its headers (the build lets core see core only).  The call is an exception to the
// layering, listed with the folder layout: resource conversion (res_conv.cpp) hands a domain or
// region text to the domain decoder of the geometry folder (src/geo), whose header dom.h
// includes this one rather than declaring it again.
//
// Results as in the owner's header: DOM_decode the kind of text decoded or -1.
#ifndef VYKUP_H
#define VYKUP_H

/// The georeference of a map, grid, image or diagram (core's vykrec.h).
struct Domain;

/// Decodes a domain text into domain (src/geo).
int DOM_decode(const char *str, Domain *domain);

#endif
