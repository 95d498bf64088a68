// Dynamic loading of plug-in class libraries.
#ifndef VORN_PLATFORM_KERNEL_DYNAMIC_LIBRARY_H
#define VORN_PLATFORM_KERNEL_DYNAMIC_LIBRARY_H

#include <string>

// Loads the library at the path as given (no search path), with every
// symbol resolved at load so that a library with a missing one fails here;
// null when it does not load.
void *KernelLoadLibrary(const std::string &path);
// An exported symbol, or null.
void *KernelLibrarySymbol(void *module, const char *name);
void KernelFreeLibrary(void *module);
// The absolute form of a path, relative ones taken from the working
// directory; the path itself when it cannot be formed.
std::string KernelFullPath(const std::string &path);

#endif
