// vyk.h: the core services, one header per component (or small group of components).
//
// Every component keeps its state private to its own source file and is reached through the
// functions its header declares.  The library is single-threaded: it starts no threads, and
// its calls are made from one thread at a time (none is re-entrant, and the state of every
// component is one per process).
//
// Results across the core: 0 for success and -1 for failure, predicates 1 or 0, lookups a pointer
// or NULL (vykbase.h); each header names its exceptions.  A failing call prints its own name and
// the cause through MESS_print and returns its failure value; nothing is thrown.
#ifndef VYK_H
#define VYK_H

#include "vykbase.h"   // the missing value
#include "vykconst.h"  // physical and unit constants
#include "vykmess.h"   // levelled messages
#include "vykflag.h"   // program flags and plot-component switches
#include "vykstr.h"    // string utilities, word lists, the bounded field copy
#include "vykfile.h"   // paths, file tests, opening files, line readers, byte order
#include "vykfname.h"  // file-name conventions, typed names, current files and series
#include "vykdate.h"   // dates, date labels, the report time window
#include "var_model.h" // model names
#include "vyktab.h"    // hash tables
#include "vykresrc.h"  // resources, defaults files, value conversions
#include "vykunit.h"   // unit conversion
#include "vykform.h"   // meteorological formulas and small numerics
#include "vykscan.h"   // the pattern scanner
#include "vykproc.h"   // version, exit statuses, processes, prompts, timing
#include "vykmenu.h"   // console menus
#include "vykmq.h"     // messaging with the loop window program
#include "vykrec.h"    // the records shared by every folder (domain, grid, point datum, level)

#endif
