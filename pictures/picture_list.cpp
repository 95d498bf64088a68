// The loaded-picture list of the GlobalContext: pictures join it under the
// name they were asked for, are marked in use by each frame that needs
// them, and leave it when a frame no longer does, or at exit.
#include "pictures/picture.h"

#include "core/engine_globals.h"
#include "core/name_format.h"
#include "model/material.h"

#include <cstring>

void AddPicture(Picture *picture)
{
    picture->node.name = picture->fileName;
    VnAddTail(&g_vorn->pictures, &picture->node);
}

void RemovePicture(Picture *picture) { VnRemove(&picture->node); }

Picture *FindPicture(const char *name)
{
    return reinterpret_cast<Picture *>(VnFindName(&g_vorn->pictures, name));
}

Picture *LoadListedPicture(const char *name, int *code)
{
    Picture *picture = LoadPicture(name, code);
    if (!picture)
        return nullptr;
    AddPicture(picture);
    picture->inUse = 1;
    return picture;
}

void UnloadPicture(Picture *picture)
{
    RemovePicture(picture);
    FreePicture(picture);
}

void PurgePictures()
{
    VnNode *node = g_vorn->pictures.head;
    while (node->succ) {
        VnNode *next = node->succ;
        auto *picture = reinterpret_cast<Picture *>(node);
        if (picture->inUse == 0)
            UnloadPicture(picture);
        node = next;
    }
}

void FreeAllPictures()
{
    if (!g_vorn || !g_vorn->pictures.head)
        return;
    while (VnNode *node = VnRemHead(&g_vorn->pictures))
        FreePicture(reinterpret_cast<Picture *>(node));
}

int FormatMaterialPictureName(char *buffer, const Material *material)
{
    char format[sizeof material->imag + 1];
    std::memcpy(format, material->imag, sizeof material->imag);
    format[sizeof material->imag] = '\0';
    VnFormatName(buffer, 256, format, "d", static_cast<int>(material->picNumber));
    return static_cast<int>(std::strlen(buffer));
}
