#include "engine/object/EffectObjects.h"

#include "engine/effect/Effect.h"
#include "engine/model/Model.h"
#include "engine/model/ModelDraw.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/object/RenderObjectList.h"
#include "engine/view/View.h"
#include "objects/FollowingEffect.h"
#include "objects/TrailRecord.h"
#include "world/MapObject.h"

#include <algorithm>

namespace
{
constexpr u32 FollowingEffectClass = 0x80401;

/** Draws the particles of a following effect's trail, oldest last, each at its own place turned by its heading. */
void DrawTrail(const CFollowingEffect& effect)
{
	for (const CTrailRecord* node = effect.particles; node != nullptr; node = node->next)
	{
		CModelPart* model = node->model;
		if (model == nullptr || !model->IsEffect)
		{
			continue;
		}
		const u8 heading = static_cast<u8>(node->heading + 64);
		SetPlacementMatrix(node->x, node->y, node->z, heading, 0, 0);
		CModelOwner record;
		record.x = node->x;
		record.y = node->y;
		record.z = node->z;
		record.heading = heading;
		record.transient = true;
		record.remainingLife = node->ticksLeft;
		record.totalLife = node->lifetime;
		record.model = model;
		static_cast<CEffect*>(model)->DrawTrailParticle(&record);
	}
}

/** Draws one effect object at its placement; answers its shake strength (0 for an effect that follows an object,
 * whose shake does not count). */
i32 DrawEffectObject(CMapObject& object)
{
	const bool following = (object.GetTypeId() & FollowingEffectClass) == FollowingEffectClass;
	CModelPart* model = object.model;
	if (model != nullptr)
	{
		if (!following)
		{
			model->Frames = PackAnimationFrames(object);
		}
		SetObjectPlacement(object);
		const CObjectOwnerRecord owner(object);
		(void)model->Render(&owner.Root());
	}
	if (following)
	{
		if (const CFollowingEffect* effect = dynamic_cast<const CFollowingEffect*>(&object))
		{
			DrawTrail(*effect);
		}
		return 0;
	}
	return model != nullptr ? GetObjectShakeStrength(object) : 0;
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
