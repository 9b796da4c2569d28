// The vqr2sec conversion: a data file sampled at more than one second re-gridded to
// exactly one second.
#ifndef VQR_TOOL_CONVERT_H
#define VQR_TOOL_CONVERT_H

// Runs the whole program on its command line (argv[1] input, argv[2] output base name)
// and returns the exit status: 0 done, 1 after an error message, 2 after the usage screen.
int runVqr2sec(int argc, char** argv);

#endif  // VQR_TOOL_CONVERT_H
