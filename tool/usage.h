// The usage screen of vqr2sec.
#ifndef VQR_TOOL_USAGE_H
#define VQR_TOOL_USAGE_H

// Writes the title, author, date and usage lines to standard error.
void printUsage();

#endif  // VQR_TOOL_USAGE_H
