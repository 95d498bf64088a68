// The handlers of the geometric modification methods: each hands the
// object's geometry to the family of its method and its direction and
// point tags to the method's point map. The bend handler maps the points of
// meshes, trisets, lines and point-group targets one by one, and the tags
// of a point group's target in place of the group's own.
#include "model/mod_record.h"

#include "model/description.h"
#include "model/mod_family.h"
#include "model/mod_vec.h"
#include "model/obj_props.h"
#include "model/object_node.h"
#include "model/object_tree.h"

namespace {

typedef void (*ModFamily)(ObjectNode *object, const ModRecord *request);

bool HasGeometry(const ObjectNode *object)
{
    return object->prim || TypeOf(object) == ObjectType::Link;
}

int PointMapHandler(ObjectNode *object, ModRecord *request, ModFamily family, ModVecMap map)
{
    if (HasGeometry(object))
        family(object, request);
    if (object->tags)
        ApplyToItems(object->tags, request, map);
    return 1;
}

}  // namespace

int ModMove(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &MoveDescription, &ModVecTranslate);
}

int ModMoveCog(ObjectNode *object, ModRecord *request)
{
    // The tags move with the centre too, so a caller that filled no
    // properties has the object's centre taken here.
    if (!request->props) {
        ObjProps props{};
        props.flags = kPropCentre;
        ObjGetProps(&props, object);
        ModRecord filled = *request;
        filled.props = &props;
        return PointMapHandler(object, &filled, &MoveCogDescription, &ModVecTranslate);
    }
    return PointMapHandler(object, request, &MoveCogDescription, &ModVecTranslate);
}

int ModSize3D(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &Size3DDescription, &ModVecScale);
}

int ModSize2D(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &Size2DDescription, &ModVecAffine2);
}

int ModExtend(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &ExtendDescription, &ModVecAffine1);
}

int ModStretch(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &StretchDescription, &ModVecAffine3);
}

int ModMirror(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &MirrorDescription, &ModVecMirror);
}

int ModRotate(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &RotateDescription, &ModVecMatrix);
}

int ModShear(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &ShearDescription, &ModVecShear);
}

int ModFalloffMove(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &FalloffMoveDescription, &ModVecTranslateFalloff);
}

int ModFalloffSize(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &FalloffSizeDescription, &ModVecScaleFalloff);
}

int ModFalloffRotate(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &FalloffRotateDescription, &ModVecRotateFalloff);
}

int ModFalloffStretch(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &FalloffStretchDescription, &ModVecMatrixFalloff);
}

int ModTwist(ObjectNode *object, ModRecord *request)
{
    return PointMapHandler(object, request, &TwistDescription, &ModVecTwist);
}

int ModBend(ObjectNode *object, ModRecord *request)
{
    if (HasGeometry(object))
        ModifyDescriptionPoints(object, request);
    if (TypeOf(object) == ObjectType::Group) {
        // A group bends the tags of the object it selects from.
        if (!GroupBindTarget(object))
            return 0;
        ObjectNode *target = static_cast<GroupDsc *>(object->prim->dsc)->target;
        if (target && target->tags)
            ApplyToItems(target->tags, request, &ModVecField);
        return 1;
    }
    if (object->tags)
        ApplyToItems(object->tags, request, &ModVecField);
    return 1;
}

int ModSmooth(ObjectNode *object, ModRecord *request)
{
    if (HasGeometry(object))
        SmoothDescription(object, request);
    return 1;
}
