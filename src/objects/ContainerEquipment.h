/** @file
 * `CContainerEquipment` (class id 0x402): the load arm of a container transporter.
 */
#pragma once

#include "base/RefCounted.h"
#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * The load arm of a container transporter. It holds at most one container and plays two frame ranges of its model:
 * the empty motion (frames A..B) and the loaded motion (frames C..D), A, B, C and D being definition values 19 to 22.
 * The transporter decides when to lower, grab, raise and drop; the arm only animates and holds the container.
 * The frame is animation counter 0. Game thread, under the world semaphore.
 */
class CContainerEquipment : public CAttachedObject
{
public:
	/** Node of the class registry (class id 0x402). */
	static CClassRegistration classRegistration;

	/** Definition values of the two frame ranges. */
	enum : i32
	{
		eWordEmptyFirst = 19,
		eWordEmptyLast = 20,
		eWordLoadedFirst = 21,
		eWordLoadedLast = 22,
	};

	CContainerEquipment() = default;

	/** 0x402. */
	u32 GetTypeId() const override { return 0x402; }
	/** The attached-part record, then frames left (i32) and the container (object reference). */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Drops the container, then the attached-part form. */
	void ReleaseReferences() override;

	/** The empty motion forward: frame A, B - A frames to go. */
	void LowerEmpty();
	/** The loaded motion forward: frame C, D - C frames to go. */
	void SetFrameRange1();
	/** The loaded motion backward: frame D, D - C frames to go. */
	void LowerLoaded();
	/** The empty motion backward: frame B, B - A frames to go. */
	void SetFrameRange2();
	/** One frame forward while frames are left: 1; 0 when the motion is done. */
	i32 StepForward();
	/** One frame backward while frames are left: 1; 0 when the motion is done. */
	i32 StepBackward();
	/** Takes @p object (adding a reference) as the container, facing the arm; 0 when one is held or it is null. */
	i32 PutContainer(CWorldObject* object);
	/** The container, handed out counted, and the arm empty; null when it holds none. */
	CWorldObject* TakeContainer();
	/** 1 while the arm holds a container. */
	i32 HasContainer() override { return container ? 1 : 0; }

	i32 framesLeft = 0; ///< frames of the current motion still to play
	CRefHolder<CWorldObject> container;

private:
	i32 Value(i32 index) const;
	/** Stores @p frame when it is below the model's frame count. */
	void SetFrame(i32 frame);
	void StartMotion(i32 frame, i32 frames);
};
