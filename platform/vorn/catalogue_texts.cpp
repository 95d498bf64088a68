// The catalogue's texts, sorted by number.
#include "platform/vorn/catalogue.h"

const CatalogueEntry kCatalogueEntries[] = {
    {14, "Usage: %s [-R ds,rs,cf,dict,str] [-m bytes] [-c text] [-i] [-w view]\n"
         "       [-r file] [-p file] [-l file] [file ...]"},
    {2002, "Vorn Error"},
    {2040, "Cannot create the VNL interpreter"},
    {2058, "Not enough memory"},
    {2060, "Internal error"},
    {2070, "Cannot load class library %s"},
    {2106, "Unknown option %s"},
    {2184, "VNL start-up text failed"},
    {2194, "Program ended"},
    {2202, "Fatal error:\n%s"},
    {2228, "Class library %s: initialisation failed"},
    {2272, "Position:"},
    {2276, "Cannot create the root class"},
};

const std::size_t kCatalogueEntryCount = sizeof kCatalogueEntries / sizeof kCatalogueEntries[0];
