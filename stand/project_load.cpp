// LoadProjectFile (see project_load.h).
#include "stand/project_load.h"

#include "core/error.h"
#include "model/project_read.h"

#include <cstdio>
#include <memory>

namespace {

// Opens the project file in binary mode and passes the stream, with the request, to the chunk
// reader. The stream closes on return, whatever the reader's result.
constexpr const char *kModule = "stand\\rmivnpl";

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

}  // namespace

int LoadProjectFile(VnlContext *, const char *path, LoadRequest *request)
{
    // A null path skips fopen and ends as message 2066 with an empty name.
    std::unique_ptr<FILE, FileCloser> file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2066, path ? path : "");
    }
    return VnIffReadFile(file.get(), ProjectChunkDispatch, request);
}
