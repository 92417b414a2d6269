#include "engine/object/EffectObjects.h"

#include "engine/model/Model.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/object/RenderObjectList.h"
#include "engine/view/View.h"
#include "world/MapObject.h"

#include <algorithm>

namespace
{
constexpr u32 FollowingEffectClass = 0x80401;

/** Draws one effect object at its placement; answers its shake strength (0 for an effect that follows an object,
 * whose shake does not count). */
i32 DrawEffectObject(CMapObject& object)
{
	CModelPart* model = object.model;
	if (model == nullptr)
	{
		return 0;
	}
	const bool following = (object.GetTypeId() & FollowingEffectClass) == FollowingEffectClass;
	if (!following)
	{
		model->Frames = PackAnimationFrames(object);
	}
	SetObjectPlacement(object);
	const CObjectOwnerRecord owner(object);
	(void)model->Render(&owner.Root());
	return following ? 0 : GetObjectShakeStrength(object);
}
} // namespace

void DrawEffectObjects()
{
	i32 shake = 0;
	for (CMapObject* object : GroundEffectList)
	{
		shake = std::max(shake, DrawEffectObject(*object));
	}
	SortFarthestFirst(EffectObjectList);
	for (CMapObject* object : EffectObjectList)
	{
		shake = std::max(shake, DrawEffectObject(*object));
	}
	CurrentView.CurrentCamera.Shake = static_cast<float>(shake);
	if (CCamera* camera = GetViewCamera(-1))
	{
		camera->Shake = static_cast<float>(shake);
	}
}
