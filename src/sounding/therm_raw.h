// therm_raw.h: the current sounding saved as a point-data ("DADODU") text file and read back
// (therm_raw.cpp): one row per level of the temperature sounding, then of the wind sounding,
// then the tropopause and maximum wind, with the columns Lev P H T Td Dir Spd.
//
// Results: writing 1 for a file written and 0 when it cannot be opened or written; reading 0, a
// file that cannot be opened ending the program with status 10.
#ifndef THERM_RAW_H
#define THERM_RAW_H

/// Writes the current sounding to the file named by the "upa_snd" convention (or the one the
/// out_file words select) and its date; the temperature sounding's missing winds are filled
/// from the wind sounding first.  1 written, 0 when the file cannot be opened or written.
int THERM_out_raw();
/// Reads a sounding file and installs it as the current sounding (at most 300 levels per
/// section; more are left out with a warning).  0; a file that cannot be opened is named and
/// ends the program (status 10), the current sounding kept.
int THERM_read_raw(const char *filename);

#endif
