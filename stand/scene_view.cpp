// SetupViewFromObjects, FindViewObject and SceneClear (see scene_view.h).
#include "stand/scene_view.h"

#include "core/engine_globals.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/geometry.h"
#include "model/material.h"
#include "model/object_tags.h"
#include "model/object_tree.h"
#include "model/render_settings.h"
#include "model/view_window.h"

namespace {

// Derives the camera in the render settings from the scene's viewpoint and aimpoint objects, and
// empties the scene. FindViewObject walks the tree with a search record that carries the type and
// g_viewName in and the match out. SetupViewFromObjects reads the aimpoint first, since
// AimViewFrame takes its position and up vector along with the frame built from the viewpoint.
int Visit(ObjectNode *node, void *user) { return MatchWindowName(node, static_cast<ViewObjectSearch *>(user)); }

template <typename Dsc>
const Dsc *DscOf(const ObjectNode *node)
{
    return node && node->prim ? static_cast<const Dsc *>(node->prim->dsc) : nullptr;
}

}  // namespace

ObjectNode *FindViewObject(uint16_t type)
{
    ViewObjectSearch search{type, g_viewName, nullptr};
    if (g_vorn)
        ObjWalkList(g_vorn->sceneRoot, &Visit, &search);
    return search.found;
}

int SetupViewFromObjects(void *)
{
    RenderSettings *s = g_vorn->renderSettings;
    V3 up{0, 1, 0};
    if (const PointDsc *aim = DscOf<PointDsc>(FindViewObject(TypeId(ObjectType::Aimpoint)))) {
        s->aimPoint = aim->pos;
        TagGet(FindViewObject(TypeId(ObjectType::Aimpoint))->tags, TagId("DDIR"), &up, 0);
    }
    const ViewpointDsc *view = DscOf<ViewpointDsc>(FindViewObject(TypeId(ObjectType::Viewpoint)));
    // Without a viewpoint the camera fields keep their values, though aimPoint may already be new.
    if (!view)
        return 1;
    // Midway between eye and target: z 10 and z 0 give 5.
    V3 position{(view->eye.x + view->target.x) / 2, (view->eye.y + view->target.y) / 2,
                (view->eye.z + view->target.z) / 2};
    V3 direction;
    VecSub(&direction, &view->eye, &view->target);
    VecNormalize(&direction);
    // Subtracting the share along direction makes up perpendicular to it: up (0,1,1) with
    // direction (0,0,1) leaves (0,1,0).
    double along = VecDot(&view->up, &direction);
    V3 upPart{view->up.x - along * direction.x, view->up.y - along * direction.y, view->up.z - along * direction.z};
    // Up parallel to direction leaves no remainder, so a perpendicular is made from direction
    // alone.
    if (VecNormalizeKeepZero(&upPart) == 0) {
        V3 other;
        PerpendicularPair(&direction, &upPart, &other);
    }
    V3 third;
    VecCross(&third, &upPart, &direction);
    AimViewFrame(&third, &upPart, &direction, &position, &s->aimPoint, &up);
    s->cameraPos = position;
    s->cameraAxis = third;
    s->focalFactor = (s->flags & RS_PARALLEL) ? view->view2 : view->view2 * 8.0;
    s->dofBlur = view->view0;
    s->dofRange = view->view1;
    return 1;
}

void SceneClear()
{
    if (!g_vorn)
        return;
    if (g_vorn->sceneRoot) {
        ObjFreeList(g_vorn->sceneRoot);
        // The current object and path referred to the freed tree, so they are reset with it.
        g_vorn->sceneRoot = nullptr;
        g_vorn->currentObject = nullptr;
        g_vorn->currentPath[0] = '\0';
    }
    DeleteMaterials();
    g_vorn->flags &= ~GC_VIEW_NAME_PINNED;
}
