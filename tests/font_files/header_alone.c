/* A C file that includes the generated header and nothing else, so the header must bring all it
   needs; compiled with warnings as errors, it must also leave none. */
#include "narrowfont.h"
