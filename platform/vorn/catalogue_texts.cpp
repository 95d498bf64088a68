// The catalogue's texts, sorted by number. Each text takes exactly the printf
// conversions its callers pass with it; a number missing here is answered by
// GetString with a text that names the number.
#include "platform/vorn/catalogue.h"

const CatalogueEntry kCatalogueEntries[] = {
    // The scene could not be brought to the time of RENDER (the animation
    // has reported why).
    {0, "Animation failed"},
    // The same for a frame of PLAY.
    {2, "Animation failed while playing"},
    // Usage, formatted with the program's first command-line word.
    {14, "Usage: %s [-R ds,rs,cf,dict,str] [-m bytes] [-c text] [-i] [-w view]\n"
         "       [-r file] [-p file] [-l file] [file ...]"},
    // PLAY's status line for each frame.
    {34, "Frame %d"},
    // Progress caption while a picture is set up.
    {36, "Preparing picture"},
    // Caption of the error requester.
    {2002, "Vorn Error"},
    // Expression evaluator errors (2010, 2236 to 2260) take the current
    // token's text.
    {2010, "Unexpected token at \"%s\""},
    // Number and text of a tag item.
    {2014, "Tag %d: %s"},
    {2018, "No scene to render"},
    {2020, "Cannot load the pictures of the frame"},
    {2024, "%s is not a Vorn project file"},
    {2026, "Unsupported picture format"},
    // Group id and form type, four characters each.
    {2028, "IFF %s of type %s is not a Vorn project"},
    {2030, "Not an IFF file"},
    {2034, "Cannot take the file position"},
    {2038, "Rendering failed"},
    {2040, "Cannot create the VNL interpreter"},
    {2044, "Cannot read the ILBM picture"},
    {2046, "Unknown chunk %s skipped"},
    {2058, "Not enough memory"},
    {2060, "Internal error"},
    {2062, "File read or write error"},
    // A file or record shorter than its header, or view filters that cannot
    // be copied.
    {2064, "File data too short or damaged"},
    {2066, "Cannot find or open file %s"},
    {2070, "Cannot load class library %s"},
    // A wave's reference object.
    {2078, "%s is neither a coordinate system nor a line"},
    {2080, "Snap target is not a mesh, triangle set or line"},
    {2082, "Unknown modification method"},
    {2084, "Unknown vector field method"},
    {2088, "Cannot create the ray-query context"},
    // A material key without its material tag.
    {2090, "Key object has no material"},
    {2092, "Material %s not found"},
    {2094, "Error handler not installed"},
    {2096, "Division by zero"},
    {2100, "VNL dictionary full"},
    {2102, "Modification failed"},
    // SPRINTF and PUTS format texts.
    {2104, "Bad conversion in format text"},
    {2106, "Unknown word %s"},
    {2108, "A word the compiler needs is missing"},
    {2110, "Cannot open file %s"},
    {2112, "Control structure mismatch"},
    {2114, "& : next token is not a word"},
    {2116, "Name or token expected"},
    {2118, "Too many nested ?IF levels"},
    {2120, "?ELSE or ?ENDIF without ?IF"},
    {2122, "%s: no such word"},
    {2124, "Return stack full"},
    {2126, "Return stack empty"},
    {2128, "Data stack full"},
    {2130, "Data stack empty"},
    {2132, "Control-flow stack full"},
    {2134, "Control-flow stack empty"},
    // The tag's name or text.
    {2136, "Bad tag type in %s"},
    {2138, "Cannot create object %s"},
    {2142, "Too many tags (at most 40)"},
    {2144, "Cannot add the tags"},
    {2148, "Broken tag list"},
    // Animation evaluation faults (2154 to 2168).
    // MTH_DELETE of a method that MTH_CREATE did not make.
    {2152, "Not a method made by MTH_CREATE"},
    {2154, "Reference object of the wrong type"},
    {2156, "Object %s cannot be evaluated"},
    {2158, "Reference object missing"},
    {2160, "Frame count %d is below 1"},
    {2162, "Formula failed"},
    {2164, "VNL text failed"},
    {2166, "Morph objects or keys do not match"},
    {2168, "Animation error"},
    // A projection's ray-query context or point copy.
    {2174, "Cannot prepare the projection"},
    {2176, "Key %s has no key time"},
    {2178, "Keyframe method without keys"},
    {2180, "Bad key interpolation kind"},
    {2182, "[COMPILE] : next token is not a word"},
    {2184, "VNL start-up failed"},
    {2194, "Program ended"},
    // Wraps the formatted text of a fatal exit.
    {2202, "Fatal error:\n%s"},
    // Progress text while the picture is traced.
    {2218, "Rendering"},
    {2228, "Class library %s: initialisation failed"},
    {2236, "Unknown operator at \"%s\""},
    {2238, "Missing ) at \"%s\""},
    {2240, "Empty expression at \"%s\""},
    {2242, "Missing ( at \"%s\""},
    {2244, "Unknown name \"%s\""},
    {2246, "Missing , at \"%s\""},
    {2254, "Cannot assign at \"%s\""},
    {2258, "Malformed number or character at \"%s\""},
    {2260, "Unknown field reference at \"%s\""},
    {2262, "Too many conversions (at most 29)"},
    {2270, "Not enough keys around key %s"},
    // Label in front of the source position of an error.
    {2272, "Position:"},
    // Default base name of numbered pictures.
    {2274, "frame"},
    {2276, "Cannot create the root class"},
    // Progress text once the render records are built, with their count.
    {2278, "%d render records"},
    // RSPEC refuses a value out of its field's range.
    {2280, "Value of %s out of range"},
    // A project's material or filter object of a class that is not
    // registered or not of that family (a plug-in not loaded, a damaged id).
    {2282, "Cannot make a material of class %d"},
    {2284, "Cannot make a filter of class %d"},
    // A picture-name format from ASPEC or a project that cannot give each
    // frame a name of its own; the format's text.
    {2286, "Name format \"%s\" needs one %%s and then one number conversion"},
    // The same, longer than its field; the format and the most it may hold.
    {2288, "Name format \"%s\" is longer than %d characters"},
    // Caption and question asked before an incomplete picture file is
    // deleted.
    {11800, "Incomplete picture"},
    {11802, "Delete the incomplete picture file?"},
    {11806, "Cannot write the palette"},
    // RENDER or PLAY with an output format code that names no writer.
    {11808, "Output format %d writes no picture file"},
    // Progress caption of the field interlacer.
    {11812, "Merging fields"},
    // The interlacer could not write the merged picture of this name.
    {11814, "Cannot write the merged picture %s"},
};

const std::size_t kCatalogueEntryCount = sizeof kCatalogueEntries / sizeof kCatalogueEntries[0];
