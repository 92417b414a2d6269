// Map objects as scripts see them: handles made from object ids, resolved through the object id table by the
// resolver that the script runtime installs when it starts.
#include "ScriptTestSupport.h"
#include "base/LookupTables.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "base/SharedObject.h"
#include "engine/model/Model.h"
#include "level/LevelMap.h"
#include "net/NetworkFlags.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptHandles.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/MapObjectHandles.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** A map object that notes the calls that scripts make on it. */
class CHandleTarget : public CMapObject
{
public:
	CHandleTarget()
	{
		// As a live object after its set-up from a definition.
		flags |= eFlagAttached | eFlagInitialised;
		singleCell = 1;
	}
	u16 GetHP() override
	{
		calls++;
		return hitPoints;
	}
	/** A search answers a counted reference of the caller's own, which the host call gives back. */
	CWorldObject* FindObject(i32, i32, i32, i32, i32) override
	{
		calls++;
		if (found)
		{
			found->AddRef();
		}
		return found;
	}
	i32 IsLayingMines() override
	{
		calls++;
		return 5;
	}
	i32 HasObjectId() override { return hasId; }

	i32 calls = 0;
	i32 hasId = 1;
	CWorldObject* found = nullptr;
};

/** A counted object that is no map object. */
class CPlainShared : public CSharedObject
{
public:
	u32 GetTypeId() const override { return 0x40000010; }
};

class ScriptMapObjectHandlesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The runtime's start-up installs the resolver: start from none to see that it does.
		SetScriptHandleResolver(eScriptHandleMapObject, nullptr);
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		ClearCellGrid();
		CurrentLevelRect = CCellRect{0, 0, 256, 256};
		ClearObjectIdTable();
		ResetObjectIds();
		NetworkFlags = 0;
	}
	void TearDown() override
	{
		for (CHandleTarget* object : objects)
		{
			if (object->flags & CWorldObject::eFlagOnGrid)
			{
				object->RemoveFromMap(1);
			}
			object->Release();
		}
		ClearObjectIdTable();
		ResetObjectIds();
		ClearCellGrid();
		NetworkFlags = 0;
		ParameterDatabase.Clear();
		ClearModelCache();
		ShutdownScriptRegistry();
		ClearScriptHostTable();
		SetScriptHandleResolver(eScriptHandleMapObject, nullptr);
	}

	/** A new target held by the fixture, placed at cell (@p x, 10) unless @p x is negative. */
	CHandleTarget* Make(i32 x, i32 hasId = 1)
	{
		CHandleTarget* object = new CHandleTarget;
		object->hasId = hasId;
		objects.push_back(object);
		if (x >= 0)
		{
			object->PlaceAtCell(x, 10, 0, 0, 1);
		}
		return object;
	}

	/** A script whose state 0 asks @p handle's hit points, state 1 asks it for a found object and state 2 asks it
	 * a sapper's question. */
	static std::string Script(u32 handle)
	{
		const std::string h = std::to_string(handle);
		return "state hp\nstate find\nstate sapper\ncode\n"
			   "hp:     0x1900 " +
			   h +
			   "\n"
			   "        host GetHP\n"
			   "        0x1B00 4\n"
			   "find:   0x1900 0\n"
			   "        0x1900 0\n"
			   "        0x1900 0\n"
			   "        0x1900 0\n"
			   "        0x1900 " +
			   h +
			   "\n"
			   "        host FindObject\n"
			   "        0x1B00 4\n"
			   "sapper: 0x1900 " +
			   h +
			   "\n"
			   "        host IsLayingMines\n"
			   "        0x1B00 4\n";
	}

	/** A target made from a definition that has a model, as a saved object needs to load again; not placed. */
	CHandleTarget* MakeSaveable()
	{
		InitLookupTables();
		CModel* model = new CModel;
		model->Name = "Cell";
		model->BoxHeights[0] = 40;
		for (u32& word : model->FootprintWords)
		{
			word = 0x8000;
		}
		AddModelToCache(model);
		std::vector<i32> words(40, 0);
		words[0] = static_cast<i32>(eClassMapObject);
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		const i32 definitionId =
			ParameterDatabase.AddRecord(1, "Rock", words.data(), static_cast<i32>(words.size()), "Cell");
		CHandleTarget* target = Make(-1);
		return target->InitFromDefinition(definitionId) == 1 ? target : nullptr;
	}

	/** The archive that a script's function 1 writes for its handle variable @p handle. */
	static std::vector<u8> SaveVariable(CScriptReferences& references, u32 handle)
	{
		u8* data = nullptr;
		u32 size = 0;
		{
			CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeWrite));
			SetScriptArchive(&archive);
			ScriptStreamCountedRef(&references, eScriptHandleMapObject, handle);
			SetScriptArchive(nullptr);
			EXPECT_EQ(archive.Close(), 1);
		}
		std::vector<u8> bytes(data, data + size);
		FreeMemory(data);
		return bytes;
	}

	/** The handle variable that a script's function 1 reads back from @p bytes. */
	static u32 LoadVariable(CScriptReferences& references, std::vector<u8> bytes)
	{
		u8* data = bytes.data();
		u32 size = static_cast<u32>(bytes.size());
		u32 handle = 0;
		CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeRead));
		SetScriptArchive(&archive);
		ScriptStreamCountedRef(&references, eScriptHandleMapObject, handle);
		SetScriptArchive(nullptr);
		EXPECT_EQ(archive.Close(), 1);
		return handle;
	}

	std::vector<CHandleTarget*> objects;
};

TEST_F(ScriptMapObjectHandlesTest, PlacedObjectReachesHostCallsThroughItsHandle)
{
	ASSERT_EQ(NetworkFlags & eNetworkGameRunning, 0u);
	CHandleTarget* first = Make(3);
	CHandleTarget* target = Make(4);
	CHandleTarget* found = Make(5);
	target->hitPoints = 77;
	target->found = found;
	EXPECT_EQ(first->objectId, 0);
	EXPECT_EQ(target->objectId, 1);
	EXPECT_EQ(found->objectId, 2);

	// Handle = id + 1: id 0 is not the null handle.
	const u32 handle = GetScriptMapObjectHandle(target);
	EXPECT_EQ(handle, 2u);
	EXPECT_EQ(GetScriptMapObjectHandle(first), 1u);
	EXPECT_EQ(ResolveScriptHandle(eScriptHandleMapObject, 1), first);
	EXPECT_EQ(ResolveScriptMapObject(handle, eClassMapObject), target);

	const i32 foundHeld = found->refCount;
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(Script(handle)));
	EXPECT_EQ(rig.State(0), 77u);
	EXPECT_EQ(rig.State(1), 3u); // the found object comes back as its handle
	EXPECT_EQ(found->refCount, foundHeld) << "the script keeps the handle, not the search's reference";
	EXPECT_EQ(target->calls, 2);
	EXPECT_TRUE(rig.faults.empty());
}

TEST_F(ScriptMapObjectHandlesTest, AScriptCannotDropAPlacedObjectItDidNotTake)
{
	CHandleTarget* target = Make(4);
	target->hitPoints = 55;
	const i32 held = target->refCount;
	const std::string h = std::to_string(GetScriptMapObjectHandle(target));
	// One reference taken, three dropped, then a question to the object.
	std::string text = "state drop\ncode\ndrop: 0x1900 " + h + "\n host ScriptAddRef\n";
	for (int i = 0; i < 3; ++i)
	{
		text += " 0x1900 " + h + "\n host ScriptReleaseObject\n";
	}
	text += " 0x1900 " + h + "\n host GetHP\n 0x1B00 4\n";
	CScriptClass* scriptClass = MakeScriptClass(text);
	ASSERT_NE(scriptClass, nullptr);
	CScriptInstance* instance = CreateScriptInstance(scriptClass, nullptr);
	ASSERT_NE(instance, nullptr);
	CDisplayCapture display;
	for (int tick = 0; tick < 3; ++tick)
	{
		TickScriptInstance(instance);
		EXPECT_EQ(instance->GetCountdown(), 55);
		instance->SetCountdown(0);
	}
	// The map and the id table still hold it: alive, placed and named by its handle.
	EXPECT_EQ(target->refCount, held);
	EXPECT_EQ(ResolveScriptMapObject(GetScriptMapObjectHandle(target), eClassMapObject), target);
	EXPECT_EQ(target->calls, 3);
	// The refused drops are reported once per call.
	const std::string line = "\nError in script -> (00000001)->ScriptReleaseObject()";
	EXPECT_EQ(display.All(), line + line + line);
	DestroyScriptInstance(instance);
	FreeScriptInstance(instance);
	ReleaseScriptClass(scriptClass);
	EXPECT_EQ(target->refCount, held);
}

TEST_F(ScriptMapObjectHandlesTest, DeadObjectsHaveNoHandle)
{
	CHandleTarget* target = Make(4);
	target->hitPoints = 77;
	const u32 handle = GetScriptMapObjectHandle(target);
	ASSERT_NE(handle, 0u);
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(Script(handle)));

	// Attached bit clear: the handle names nothing and the object is not called.
	target->flags &= ~static_cast<u32>(CWorldObject::eFlagAttached);
	EXPECT_EQ(ResolveScriptHandle(eScriptHandleMapObject, handle), nullptr);
	EXPECT_EQ(GetScriptMapObjectHandle(target), 0u);
	EXPECT_EQ(rig.State(0), 0u);
	EXPECT_EQ(target->calls, 0);

	// Taken off the map: its entry is gone, so its old handle stays null when it comes back to life.
	target->flags |= CWorldObject::eFlagAttached;
	EXPECT_EQ(rig.State(0), 77u);
	target->RemoveFromMap(0);
	target->flags |= CWorldObject::eFlagAttached;
	EXPECT_EQ(ResolveScriptHandle(eScriptHandleMapObject, handle), nullptr);
	EXPECT_EQ(GetScriptMapObjectHandle(target), 0u);
	EXPECT_EQ(rig.State(0), 0u);

	// A live object whose id the cleared table gave to another object is not named by that handle either.
	CHandleTarget* stale = Make(6);
	ClearObjectIdTable();
	ResetObjectIds();
	Make(7);
	CHandleTarget* fresh = Make(8);
	ASSERT_EQ(fresh->objectId, stale->objectId);
	EXPECT_EQ(GetScriptMapObjectHandle(stale), 0u);
	EXPECT_EQ(ResolveScriptHandle(eScriptHandleMapObject, GetScriptMapObjectHandle(fresh)), fresh);
	EXPECT_TRUE(rig.faults.empty());
}

// Fault: an object that had left the map for good but was still held (a mine that a container transporter kept as
// its source) had no handle in the running game, as its id entry went when it left; read back from a save game
// without an id, it took a new one when a script asked for its handle, so the loaded game's script drove to it where
// the running game's looked for another mine, and the two games parted.
TEST_F(ScriptMapObjectHandlesTest, AnObjectOffTheMapForGoodHasNoHandleInTheRunningOrTheLoadedGame)
{
	CHandleTarget* running = Make(4);
	ASSERT_NE(GetScriptMapObjectHandle(running), 0u);
	running->RemoveFromMap(0);
	running->flags |= CWorldObject::eFlagAttached;
	EXPECT_EQ(GetScriptMapObjectHandle(running), 0u);

	// As the save game gives it back: held and attached, not set up on the map, without id.
	CHandleTarget* loaded = Make(-1);
	loaded->flags &= ~static_cast<u32>(CWorldObject::eFlagInitialised);
	const u32 next = NextObjectId;
	const i32 entries = GetObjectIdCount();
	EXPECT_EQ(GetScriptMapObjectHandle(loaded), 0u);
	EXPECT_EQ(loaded->objectId, -1);
	EXPECT_EQ(NextObjectId, next) << "no id is used up";
	EXPECT_EQ(GetObjectIdCount(), entries);

	// A new object not placed yet still takes its id when a script names it.
	CHandleTarget* fresh = Make(-1);
	EXPECT_EQ(GetScriptMapObjectHandle(fresh), next + 1);
}

TEST_F(ScriptMapObjectHandlesTest, WrongKindsResolveToNull)
{
	CHandleTarget* target = Make(4);
	const u32 handle = GetScriptMapObjectHandle(target);
	ASSERT_EQ(handle, 1u);

	// Numbers that name no map object.
	struct SCase
	{
		u32 handle;
		const char* what;
	};
	const SCase cases[] = {{0, "null"}, {2, "an id nobody has"}, {0x80000001u, "past the ids"}, {0xFFFFFFFFu, "-1"}};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(ResolveScriptHandle(eScriptHandleMapObject, c.handle), nullptr) << c.what;
		EXPECT_EQ(ResolveScriptMapObject(c.handle, eClassMapObject), nullptr) << c.what;
	}

	// Objects of other kinds have no map-object handle, and a map object no handle of another kind.
	CPlainShared* plain = new CPlainShared;
	EXPECT_EQ(GetScriptHandle(eScriptHandleMapObject, plain), 0u);
	plain->Release();
	EXPECT_EQ(GetScriptHandle(eScriptHandlePlayer, target), 0u);
	EXPECT_EQ(ResolveScriptHandle(eScriptHandlePlayer, handle), nullptr);

	// An object answering HasObjectId 0 gets neither id nor handle.
	CHandleTarget* anonymous = Make(8, 0);
	EXPECT_EQ(anonymous->objectId, -1);
	EXPECT_EQ(GetScriptMapObjectHandle(anonymous), 0u);

	// A handle of a plain map object where a sapper is asked for: null, and the sapper question is not asked.
	EXPECT_EQ(ResolveScriptMapObject(handle, eClassSapper), nullptr);
	CScriptRig rig;
	ASSERT_TRUE(rig.Load(Script(handle)));
	EXPECT_EQ(rig.State(2), 0u);
	EXPECT_EQ(target->calls, 0);
	EXPECT_TRUE(rig.faults.empty());
}

TEST_F(ScriptMapObjectHandlesTest, PeersNumberTheSameObjectsAlike)
{
	// Each peer sets up the game and creates the same objects in the same order: placed ones, one without id, one
	// that is named by a script before it is placed.
	auto peer = [this]()
	{
		ClearObjectIdTable();
		ResetObjectIds();
		NetworkFlags = eNetworkGameRunning;
		std::vector<u32> handles;
		std::vector<CHandleTarget*> made = {Make(1), Make(2), Make(3, 0), Make(-1), Make(4)};
		handles.push_back(GetScriptMapObjectHandle(made[3]));
		made[3]->PlaceAtCell(5, 10, 0, 0, 1);
		for (CHandleTarget* object : made)
		{
			handles.push_back(GetScriptMapObjectHandle(object));
		}
		for (CHandleTarget* object : made)
		{
			object->RemoveFromMap(0);
		}
		return handles;
	};
	const std::vector<u32> first = peer();
	const std::vector<u32> second = peer();
	EXPECT_EQ(first, (std::vector<u32>{4, 1, 2, 0, 4, 3}));
	EXPECT_EQ(second, first);
}

TEST_F(ScriptMapObjectHandlesTest, LoadedReferencesKeepTheirObjects)
{
	CHandleTarget* target = MakeSaveable();
	ASSERT_NE(target, nullptr);
	target->PlaceAtCell(4, 10, 0, 0, 1);
	u32 handle = GetScriptMapObjectHandle(target);
	ASSERT_NE(handle, 0u);
	CScriptReferences references;
	const std::vector<u8> saved = SaveVariable(references, handle);

	// Loading a game clears the table; the loaded objects have no id until they are placed again, but the script
	// variable read with them already names its object.
	ClearObjectIdTable();
	const u32 loadedHandle = LoadVariable(references, saved);
	ASSERT_NE(loadedHandle, 0u);
	CMapObject* loaded = static_cast<CMapObject*>(ResolveScriptHandle(eScriptHandleMapObject, loadedHandle));
	ASSERT_NE(loaded, nullptr);
	EXPECT_NE(loaded, target);
	EXPECT_EQ(loaded->GetTypeId(), 0x1u);
	EXPECT_EQ(loaded->refCount, 2); // the variable (the script's references) and the id table
	EXPECT_EQ(references.GetHeld(eScriptHandleMapObject, loadedHandle), 1u);

	// Registering when it is placed keeps the id that the script knows.
	const i32 id = loaded->objectId;
	loaded->RegisterId();
	EXPECT_EQ(loaded->objectId, id);
	EXPECT_EQ(GetScriptMapObjectHandle(loaded), loadedHandle);
	EXPECT_EQ(GetObjectIdCount(), 1);

	ScriptReleaseObject(&references, eScriptHandleMapObject, loadedHandle);
	EXPECT_EQ(loaded->refCount, 1);
	ClearObjectIdTable();
}
// Guards the fault where a script's reference to a unit that had died was lost in the save: the handle named nothing
// any more, so the variable was written as null, and the loaded game went on with fewer references than the saved one.
TEST_F(ScriptMapObjectHandlesTest, AReferenceToAnObjectOffTheMapIsSavedAndLoaded)
{
	CHandleTarget* target = MakeSaveable();
	ASSERT_NE(target, nullptr);
	target->PlaceAtCell(4, 10, 0, 0, 1);
	const u32 handle = GetScriptMapObjectHandle(target);
	CScriptReferences references;
	ASSERT_EQ(ScriptAddRef(&references, eScriptHandleMapObject, handle), CScriptReferences::eDone);
	// It dies: off the map for good, its id given back; the script's reference keeps it.
	target->RemoveFromMap(0);
	ASSERT_EQ(ResolveScriptHandle(eScriptHandleMapObject, handle), nullptr);
	const std::vector<u8> saved = SaveVariable(references, handle);

	ClearObjectIdTable();
	ResetObjectIds();
	CMapObject* placed = Make(2);
	CScriptReferences loadedReferences;
	const u32 loadedHandle = LoadVariable(loadedReferences, saved);
	// The variable keeps a handle that names nothing, as the saved one did, and holds the object.
	EXPECT_NE(loadedHandle, 0u);
	EXPECT_NE(loadedHandle, GetScriptMapObjectHandle(placed));
	EXPECT_EQ(ResolveScriptHandle(eScriptHandleMapObject, loadedHandle), nullptr);
	EXPECT_EQ(loadedReferences.GetHeld(), 1u);
	CSharedObject* loaded = loadedReferences.GetHeldObject(eScriptHandleMapObject, loadedHandle);
	ASSERT_NE(loaded, nullptr);
	EXPECT_NE(loaded, target);
	EXPECT_EQ(loaded->refCount, 1) << "the script's reference only: no id table entry";
	EXPECT_EQ(GetObjectIdCount(), 1);
	// A later object takes an id of its own; the dead one's handle still names nothing.
	EXPECT_NE(GetScriptMapObjectHandle(Make(3)), loadedHandle);
	EXPECT_EQ(ResolveScriptHandle(eScriptHandleMapObject, loadedHandle), nullptr);

	// Dropped by the script as it would drop it in the saved game: the last reference goes.
	EXPECT_EQ(ScriptReleaseObject(&loadedReferences, eScriptHandleMapObject, loadedHandle), CScriptReferences::eDone);
	EXPECT_EQ(loadedReferences.GetHeld(), 0u);
	ScriptReleaseObject(&references, eScriptHandleMapObject, handle);
}
} // namespace
