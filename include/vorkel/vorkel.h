/* The plain entry points of libVorkel, for C and C++. Neither keeps state between calls. */
#ifndef VORKEL_VORKEL_H
#define VORKEL_VORKEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Runs one command: options and their values, separated by blanks, as in
 *
 *   Vorkellut("-enc 0 -b lut.bin -lutDec0 g.bin -lutDec1 b.bin -lutDec2 r.bin");
 *
 * Prints the settings and the run time on the standard output, failures on the standard error.
 * Returns 0 on success, -1 for a bad option or configuration file, -2 if decoding failed.
 * Without "-enc 0" it decodes nothing. */
int Vorkellut(const char* command);

/* One row of an option table. A row whose key is null ends the table. */
typedef struct ConfigMapEntry {
  const char* key;          /* its name in a configuration file */
  const char* option;       /* its name on the command line */
  const char* default_text; /* its value unless another is given */
  void* target;             /* where the value goes */
  int type;                 /* of the target: 0, 2 int32_t; 1, 3 int8_t; 4 int16_t; 5 float;
                               6 double; 7 char[1024] */
  unsigned char set;        /* becomes 1 if a value was given, else 0 */
} ConfigMapEntry;

/* Fills the table's targets with their defaults, then from the pairs of option and value that start
 * at argv[1]. "-c" names a configuration file, "-f" a file that lists such files.
 * Returns 0, or -1 after a message on the standard output. */
int ParseInput(int argc, char** argv, ConfigMapEntry* table);

/* The library also exports snprintf, just as <stdio.h> declares it. */

#ifdef __cplusplus
}
#endif

#endif
