#include "databuilder/ModelLooks.h"

#include "databuilder/ModelShapes.h"

#include <algorithm>
#include <cstring>

namespace
{
/** The points every chassis offers: the mount on top, its centre, a target point and a smoke point. */
const std::vector<SSlot> ChassisSlotList = {
	{"MI", 1, 0, 0, 0.25f}, {"CE", 0, 0, 0, 0.12f}, {"HT", 1, 0, 0, 0.2f}, {"SM", 1, -0.3f, 0, 0.2f}};

/** Two head lights at the front, shining ahead and down (spot lights 1 and 2). */
const std::vector<std::string> ChassisHeadLights = {"Light 1,0.34,0.1,0.15,1.5,0.2,0,0.6,0.4,1,1,0.95,0.8",
													"Light 2,0.34,-0.1,0.15,1.5,-0.2,0,0.6,0.4,1,1,0.95,0.8"};

SShape& WithMaterial(SShape& shape, int material)
{
	shape.material = material;
	return shape;
}

// ---- Vehicles ------------------------------------------------------------------------------------------------

enum EDrive
{
	eTracked,
	eWheeled,
	eHover,
};

enum EWork
{
	eFighting,
	eBuilding,
	eMining,
	eRepairing,
	eSapping,
	eSupplying,
};

/** The running gear: two track units, three wheels a side, or a skirt over a glowing air cushion. */
void AddRunningGear(SShape& s, EDrive drive)
{
	if (drive == eTracked)
	{
		for (float side : {-1.0f, 1.0f})
		{
			const float inner = 0.16f * side, outer = 0.28f * side;
			AddBox(WithMaterial(s, eTexTracks), -0.34f, std::min(inner, outer), 0.0f, 0.32f, std::max(inner, outer),
				   0.12f, 0.03f);
			AddBox(WithMaterial(s, eTexHull), -0.35f, std::min(inner, outer) - 0.005f, 0.12f, 0.34f,
				   std::max(inner, outer) + 0.005f, 0.14f);
		}
	}
	else if (drive == eWheeled)
	{
		for (float side : {-1.0f, 1.0f})
		{
			for (float x : {-0.22f, 0.0f, 0.22f})
			{
				AddCylinder(WithMaterial(s, eTexTracks), 1, 0.17f * side, 0.27f * side, x, 0.08f, 0.08f, 0.08f, 8);
				AddCylinder(WithMaterial(s, eTexMetal), 1, 0.27f * side, 0.275f * side, x, 0.08f, 0.04f, 0.04f, 6);
			}
		}
	}
	else
	{
		AddFrustum(WithMaterial(s, eTexMetal), -0.32f, -0.25f, 0.03f, 0.32f, 0.25f, 0.1f, -0.02f);
		AddBox(WithMaterial(s, eTexGlow), -0.28f, -0.21f, 0.0f, 0.28f, 0.21f, 0.03f);
	}
}

/** A vehicle of @p drive for @p work: the hull, what the work needs, the side's emblem, the head lights. */
void BuildVehicle(SModel& m, EDrive drive, EWork work)
{
	SShape& s = m.root.shape;
	AddRunningGear(s, drive);
	const float deck = drive == eTracked ? 0.22f : 0.21f;
	switch (work)
	{
	case eFighting:
		AddBox(WithMaterial(s, eTexHull), -0.32f, -0.17f, 0.07f, 0.3f, 0.17f, deck, 0.06f);
		AddCylinder(WithMaterial(s, eTexMetal), 2, deck - 0.01f, 0.25f, 0, 0, 0.11f, 0.1f, 10);
		AddBox(WithMaterial(s, eTexMark), -0.3f, -0.11f, deck - 0.005f, -0.15f, 0.11f, deck + 0.012f);
		AddBand(WithMaterial(s, eTexMark), -0.325f, -0.175f, 0.1f, -0.2f, 0.175f, 0.16f);
		break;
	case eBuilding:
	case eRepairing:
		AddBox(WithMaterial(s, eTexHull), -0.32f, -0.17f, 0.07f, 0.3f, 0.17f, 0.18f);
		AddBox(WithMaterial(s, eTexHull), 0.06f, -0.15f, 0.18f, 0.3f, 0.15f, 0.34f, 0.05f);
		AddBox(WithMaterial(s, eTexGlass), 0.2f, -0.14f, 0.25f, 0.305f, 0.14f, 0.31f, 0.04f);
		// The crane: a mast and a boom in the side's colour, or the repairer's arm with its emblem plate.
		AddCylinder(WithMaterial(s, eTexMetal), 2, 0.18f, 0.42f, -0.18f, 0, 0.04f, 0.03f, 6);
		AddBox(WithMaterial(s, eTexMark), -0.26f, -0.025f, 0.4f, work == eBuilding ? 0.36f : 0.1f, 0.025f, 0.45f);
		if (work == eRepairing)
		{
			AddBox(WithMaterial(s, eTexMark), -0.3f, -0.12f, 0.18f, -0.1f, 0.12f, 0.24f);
		}
		else
		{
			AddCylinder(WithMaterial(s, eTexMetal), 2, 0.3f, 0.4f, 0.33f, 0, 0.008f, 0.008f, 4);
		}
		break;
	case eMining:
		AddBox(WithMaterial(s, eTexHull), -0.32f, -0.17f, 0.07f, 0.3f, 0.17f, 0.18f);
		AddFrustum(WithMaterial(s, eTexHull), -0.3f, -0.17f, 0.18f, 0.08f, 0.17f, 0.36f, -0.02f);
		AddBox(WithMaterial(s, eTexRock), -0.27f, -0.15f, 0.34f, 0.05f, 0.15f, 0.35f);
		AddBox(WithMaterial(s, eTexMark), 0.1f, -0.13f, 0.18f, 0.28f, 0.13f, 0.28f, 0.04f);
		AddCylinder(WithMaterial(s, eTexMetal), 0, 0.3f, 0.46f, 0, 0.1f, 0.09f, 0.0f, 8);
		break;
	case eSapping:
		AddBox(WithMaterial(s, eTexHull), -0.32f, -0.17f, 0.07f, 0.26f, 0.17f, 0.2f, 0.05f);
		AddBox(WithMaterial(s, eTexMetal), 0.3f, -0.27f, 0.0f, 0.36f, 0.27f, 0.12f, 0.03f);
		AddBox(WithMaterial(s, eTexMark), -0.28f, -0.12f, 0.2f, -0.05f, 0.12f, 0.26f);
		break;
	case eSupplying:
		AddBox(WithMaterial(s, eTexHull), -0.32f, -0.17f, 0.07f, 0.3f, 0.17f, 0.18f);
		AddBox(WithMaterial(s, eTexHull), 0.12f, -0.15f, 0.18f, 0.3f, 0.15f, 0.32f, 0.04f);
		AddBox(WithMaterial(s, eTexMark), -0.3f, -0.16f, 0.18f, 0.08f, 0.16f, 0.36f);
		break;
	}
	m.slots = ChassisSlotList;
	if (drive == eHover)
	{
		// The stern points where a craft on water leaves its wake, low on either side of the skirt.
		m.slots.push_back({"SK", 1, -0.34f, -0.12f, 0.02f});
		m.slots.push_back({"SK", 2, -0.34f, 0.12f, 0.02f});
	}
	m.lights = ChassisHeadLights;
}

// ---- Aircraft ------------------------------------------------------------------------------------------------

/** A rotor: two crossing blades and a hub, turned by the object's rotor phase about the node's pivot. */
SNode BuildRotor(const std::string& name, float x, float z, float span)
{
	SNode rotor;
	rotor.name = name;
	rotor.entries =
		"Position " + std::to_string(x).substr(0, 6) + ",0," + std::to_string(z).substr(0, 6) + "\nRotor 1\n";
	AddBox(WithMaterial(rotor.shape, eTexMetal), -span, -0.025f, 0.0f, span, 0.025f, 0.012f);
	AddBox(rotor.shape, -0.025f, -span, 0.0f, 0.025f, span, 0.012f);
	AddCylinder(rotor.shape, 2, -0.03f, 0.03f, 0, 0, 0.035f, 0.03f, 6);
	return rotor;
}

/** An aircraft: fuselage, cockpit, tail boom with the side's fin, stub wings with engines, and @p rotors rotors;
 * @p girth widens the fuselage (a freighter's hold). */
void BuildAircraft(SModel& m, int rotors, float girth)
{
	SShape& s = m.root.shape;
	const float w = 0.12f * girth;
	AddBox(WithMaterial(s, eTexHull), -0.35f, -w, 0.1f, 0.3f, w, 0.3f, 0.08f);
	AddCylinder(WithMaterial(s, eTexHull), 0, 0.3f, 0.45f, 0, 0.17f, 0.09f, 0.03f, 8);
	AddBox(WithMaterial(s, eTexGlass), 0.16f, -w + 0.03f, 0.27f, 0.3f, w - 0.03f, 0.32f, 0.05f);
	AddCylinder(WithMaterial(s, eTexHull), 0, -0.35f, -0.72f, 0, 0.22f, 0.06f, 0.03f, 6);
	AddBox(WithMaterial(s, eTexMark), -0.72f, -0.012f, 0.2f, -0.6f, 0.012f, 0.4f, 0.05f);
	AddBox(WithMaterial(s, eTexHull), -0.12f, -0.42f, 0.16f, 0.08f, 0.42f, 0.19f);
	AddBox(WithMaterial(s, eTexMark), -0.1f, -0.16f, 0.3f, 0.1f, 0.16f, 0.31f);
	for (float side : {-1.0f, 1.0f})
	{
		AddCylinder(WithMaterial(s, eTexMetal), 0, -0.16f, 0.1f, 0.4f * side, 0.19f, 0.05f, 0.045f, 6);
		AddCylinder(WithMaterial(s, eTexGlow), 0, -0.17f, -0.16f, 0.4f * side, 0.19f, 0.035f, 0.035f, 6);
		AddBox(WithMaterial(s, eTexMetal), -0.2f, 0.1f * side - 0.01f, 0.0f, 0.15f, 0.1f * side + 0.01f, 0.1f);
	}
	if (rotors == 1)
	{
		m.root.children.push_back(BuildRotor(m.name + "Rotor", 0.0f, 0.34f, 0.55f));
	}
	else
	{
		m.root.children.push_back(BuildRotor(m.name + "RotorFront", 0.2f, 0.34f, 0.4f));
		m.root.children.push_back(BuildRotor(m.name + "RotorBack", -0.45f, 0.38f, 0.4f));
	}
	m.slots = ChassisSlotList;
	m.lights = {"Light 1,0.4,0,0.1,1.2,0,-0.8,0.7,0.4,1,1,1,0.9"};
}

// ---- Weapons and equipment -----------------------------------------------------------------------------------

enum EBarrel
{
	eGunBarrel,
	eHeavyBarrel,
	eTwinBarrels,
	eRocketPod,
	eLaserLens,
	eCoil,
};

/**
 * A weapon: a turret in the side's armour with its emblem on top, and the barrel as a child node that the weapon's
 * pitch raises, with a gun point at each muzzle.
 */
void BuildWeapon(SModel& m, EBarrel kind)
{
	SShape& s = m.root.shape;
	const float size = kind == eHeavyBarrel ? 0.18f : kind == eTwinBarrels ? 0.12f : 0.15f;
	AddFrustum(WithMaterial(s, eTexHull), -size - 0.02f, -size, 0.0f, size, size, 0.14f, 0.035f);
	AddBox(WithMaterial(s, eTexMark), -size + 0.02f, -size * 0.6f, 0.14f, size * 0.3f, size * 0.6f, 0.155f);
	AddBox(WithMaterial(s, eTexMetal), size - 0.03f, -0.06f, 0.03f, size + 0.02f, 0.06f, 0.13f);
	SNode barrel;
	barrel.name = m.name + "Barrel";
	barrel.entries = "Position 0.15,0,0.08\nBarrel 0.1\n";
	SShape& b = barrel.shape;
	int barrels = 1;
	switch (kind)
	{
	case eGunBarrel:
		AddCylinder(WithMaterial(b, eTexMetal), 0, 0.0f, 0.4f, 0, 0, 0.035f, 0.03f, 8);
		AddCylinder(b, 0, 0.34f, 0.42f, 0, 0, 0.048f, 0.048f, 8);
		break;
	case eHeavyBarrel:
		AddCylinder(WithMaterial(b, eTexMetal), 0, 0.0f, 0.45f, 0, 0, 0.05f, 0.04f, 8);
		AddCylinder(b, 0, 0.38f, 0.47f, 0, 0, 0.06f, 0.06f, 8);
		break;
	case eTwinBarrels:
		barrels = 2;
		for (float y : {-0.04f, 0.04f})
		{
			AddCylinder(WithMaterial(b, eTexMetal), 0, 0.0f, 0.32f, y, 0, 0.018f, 0.018f, 6);
		}
		break;
	case eRocketPod:
		barrels = 4;
		AddBox(WithMaterial(b, eTexHull), -0.05f, -0.13f, -0.06f, 0.25f, 0.13f, 0.1f);
		for (float y : {-0.09f, -0.03f, 0.03f, 0.09f})
		{
			AddCylinder(WithMaterial(b, eTexMetal), 0, 0.25f, 0.27f, y, 0.02f, 0.025f, 0.025f, 6);
		}
		break;
	case eLaserLens:
		AddCylinder(WithMaterial(b, eTexMetal), 0, 0.0f, 0.32f, 0, 0, 0.045f, 0.035f, 8);
		AddCylinder(WithMaterial(b, eTexGlow), 0, 0.32f, 0.36f, 0, 0, 0.03f, 0.02f, 8);
		break;
	case eCoil:
		AddCylinder(WithMaterial(b, eTexMetal), 0, 0.0f, 0.3f, 0, 0, 0.025f, 0.025f, 6);
		for (float x : {0.08f, 0.15f, 0.22f})
		{
			AddCylinder(WithMaterial(b, eTexGlow), 0, x, x + 0.03f, 0, 0, 0.06f, 0.06f, 8);
		}
		AddCrystal(WithMaterial(b, eTexGlow), 0.36f, 0, 0, 0.05f, 0.05f, 0.05f);
		break;
	}
	m.root.children.push_back(barrel);
	for (int i = 0; i < barrels; ++i)
	{
		m.slots.push_back({"BC", i + 1, 0.55f, 0.08f * static_cast<float>(2 * i - (barrels - 1)), 0.08f});
	}
}

enum EEquipment
{
	eRepairArm,
	eContainerClaw,
	eRadar,
	eExchanger,
};

/** Equipment: a base with a moving child (arm, claw, dish, exchanger head) and a mount point on top. */
void BuildEquipment(SModel& m, EEquipment kind, float height)
{
	AddBox(WithMaterial(m.root.shape, eTexHull), -0.12f, -0.12f, 0.0f, 0.12f, 0.12f, height - 0.05f);
	AddBand(WithMaterial(m.root.shape, eTexMark), -0.125f, -0.125f, height - 0.1f, 0.125f, 0.125f, height - 0.06f);
	SNode head;
	head.name = m.name + "Head";
	head.entries = "Position 0,0,0\n";
	SShape& h = head.shape;
	switch (kind)
	{
	case eRepairArm:
		AddBox(WithMaterial(h, eTexMetal), 0.0f, -0.03f, height - 0.05f, 0.3f, 0.03f, height);
		AddCylinder(WithMaterial(h, eTexGlow), 0, 0.3f, 0.36f, 0, height - 0.025f, 0.03f, 0.01f, 6);
		break;
	case eContainerClaw:
		AddBox(WithMaterial(h, eTexMetal), 0.0f, -0.04f, height - 0.05f, 0.3f, 0.04f, height);
		AddBox(h, 0.28f, -0.08f, height - 0.15f, 0.34f, -0.05f, height);
		AddBox(h, 0.28f, 0.05f, height - 0.15f, 0.34f, 0.08f, height);
		break;
	case eRadar:
		// A dish on a mast that turns through the part's frames.
		AddCylinder(WithMaterial(h, eTexMetal), 2, height - 0.05f, height + 0.08f, 0, 0, 0.02f, 0.02f, 6);
		AddCylinder(WithMaterial(h, eTexHull), 0, 0.0f, 0.08f, 0, height + 0.12f, 0.02f, 0.16f, 10);
		head.entries += "Animation 0,16\n{\nTcbRotation 0,0,0,1,0\nTcbRotation 15,0,0,1,5.89\n}\n";
		break;
	case eExchanger:
		AddBox(WithMaterial(h, eTexMetal), 0.0f, -0.05f, height - 0.05f, 0.35f, 0.05f, height);
		AddBox(WithMaterial(h, eTexMark), 0.25f, -0.07f, height - 0.09f, 0.35f, 0.07f, height);
		break;
	}
	m.root.children.push_back(head);
	m.slots = {{"MI", 1, 0, 0, height}};
}

// ---- Buildings -------------------------------------------------------------------------------------------------

/**
 * The points the building code asks for, on a building of @p cells x @p cells and @p height: entrance (46) and exit
 * (47) on one side, the landing place (48) on top, two loading places (20, 21), four target points (24-27) and four
 * effect points (28-31) on its faces, the two effect anchors (36, 37) on top and a mount point (4) for a turret;
 * and its footprint boxes.
 */
void BuildingFrame(SModel& m, int cells, float height)
{
	const float size = static_cast<float>(cells);
	const float half = size / 2;
	for (int y = 0; y < cells; ++y)
	{
		for (int x = 0; x < cells; ++x)
		{
			m.boxes.push_back({x, y});
		}
	}
	m.boxHeight = height;
	// The points in cells of the footprint (x and y from 0 to size, the boxes' corner at 0): the entrance inside the
	// footprint on the door's side and the exit in the cell beyond it.
	m.slots = {{"CE", 0, half, half, height / 2},
			   {"PR", 0, half, size - 0.5f, 0},
			   {"MV", 0, half, size + 0.5f, 0},
			   {"LN", 1, half, half, height},
			   {"TR", 1, -0.4f, half, 0},
			   {"TR", 2, size + 0.4f, half, 0},
			   {"HT", 1, half, 0.1f, height / 2},
			   {"HT", 2, size - 0.1f, half, height / 2},
			   {"HT", 3, half, size - 0.1f, height / 2},
			   {"HT", 4, 0.1f, half, height / 2},
			   {"SM", 1, half, 0.1f, height},
			   {"SM", 2, size - 0.1f, half, height},
			   {"SM", 3, half, size - 0.1f, height},
			   {"SM", 4, 0.1f, half, height},
			   {"MI", 1, half, half, height},
			   {"CH", 1, 0.2f, 0.2f, height},
			   {"CH", 2, size - 0.2f, 0.2f, height}};
	// The text's y is turned. The reader moves the points by half a cell with the shape, as it centres a boxed mesh
	// on its first box: the points stay where the shape has them, on the cells of the footprint (or beside it).
	for (SSlot& slot : m.slots)
	{
		slot.y = -slot.y;
	}
}

void AddBlock(SShape& s, float x0, float y0, float x1, float y1, float z0, float z1, bool windows, bool band)
{
	AddBox(WithMaterial(s, eTexHull), x0, y0, z0, x1, y1, z1);
	const float h = z1 - z0;
	if (windows)
	{
		AddBand(WithMaterial(s, eTexWindows), x0 - 0.01f, y0 - 0.01f, z0 + h * 0.45f, x1 + 0.01f, y1 + 0.01f,
				z0 + h * 0.75f);
	}
	if (band)
	{
		AddBand(WithMaterial(s, eTexMark), x0 - 0.012f, y0 - 0.012f, z1 - h * 0.15f, x1 + 0.012f, y1 + 0.012f,
				z1 - 0.01f);
	}
}

void AddBeacon(SModel& m, float x, float y, float z, const char* colour)
{
	AddCylinder(WithMaterial(m.root.shape, eTexMetal), 2, z - 0.15f, z, x, y, 0.015f, 0.01f, 4);
	AddCrystal(WithMaterial(m.root.shape, eTexGlow), x, y, z + 0.02f, 0.025f, 0.025f, 0.025f);
	// Omni lights in text coordinates, where the building's shape stands (SampleModelText turns it over in y).
	m.lights.push_back("Omni " + std::to_string(m.lights.size() + 1) + "," + std::to_string(x).substr(0, 6) + "," +
					   std::to_string(y).substr(0, 6) + "," + std::to_string(z).substr(0, 6) + ",1.5," + colour);
}

void BuildHeadquarters(SModel& m)
{
	BuildingFrame(m, 2, 1.2f);
	SShape& s = m.root.shape;
	AddBlock(s, 0.05f, -1.95f, 1.95f, -0.05f, 0.0f, 0.45f, true, true);
	AddFrustum(WithMaterial(s, eTexHull), 0.55f, -1.45f, 0.45f, 1.45f, -0.55f, 1.0f, 0.08f);
	AddBand(WithMaterial(s, eTexWindows), 0.6f, -1.4f, 0.68f, 1.4f, -0.6f, 0.86f);
	AddBox(WithMaterial(s, eTexMark), 0.68f, -1.32f, 1.0f, 1.32f, -0.68f, 1.04f);
	AddBox(WithMaterial(s, eTexConcrete), 0.1f, -0.5f, 0.45f, 0.5f, -0.1f, 0.47f);
	AddBeacon(m, 1.0f, -1.0f, 1.2f, "1,0.2,0.2");
}

void BuildFactory(SModel& m)
{
	BuildingFrame(m, 2, 1.2f);
	SShape& s = m.root.shape;
	AddBlock(s, 0.05f, -1.95f, 1.95f, -0.05f, 0.0f, 0.55f, true, true);
	for (int i = 0; i < 3; ++i)
	{
		const float x0 = 0.05f + 0.6333f * static_cast<float>(i);
		AddBox(WithMaterial(s, eTexHull), x0, -1.9f, 0.55f, x0 + 0.6333f, -0.1f, 0.85f, 0.28f);
		AddBox(WithMaterial(s, eTexGlass), x0 + 0.6f, -1.9f, 0.55f, x0 + 0.6333f, -0.1f, 0.85f);
	}
	// The big door faces the exit side.
	AddBox(WithMaterial(s, eTexMetal), 0.65f, -1.97f, 0.0f, 1.35f, -1.8f, 0.45f);
	AddBox(WithMaterial(s, eTexMark), 0.6f, -1.98f, 0.45f, 1.4f, -1.8f, 0.5f);
	AddCylinder(WithMaterial(s, eTexConcrete), 2, 0.55f, 1.2f, 1.65f, -0.35f, 0.12f, 0.09f, 8);
	AddCylinder(WithMaterial(s, eTexMark), 2, 1.05f, 1.12f, 1.65f, -0.35f, 0.1f, 0.1f, 8);
}

void BuildPowerPlant(SModel& m, bool solar)
{
	BuildingFrame(m, 1, 0.8f);
	SShape& s = m.root.shape;
	AddBox(WithMaterial(s, eTexConcrete), 0.05f, -0.95f, 0.0f, 0.95f, -0.05f, 0.2f);
	AddBand(WithMaterial(s, eTexMark), 0.04f, -0.96f, 0.14f, 0.96f, -0.04f, 0.19f);
	if (solar)
	{
		for (float y : {-0.9f, -0.45f})
		{
			AddBox(WithMaterial(s, eTexMetal), 0.45f, y + 0.15f, 0.2f, 0.55f, y + 0.25f, 0.45f);
			AddBox(WithMaterial(s, eTexSolar), 0.1f, y, 0.42f, 0.9f, y + 0.4f, 0.62f, 0.25f);
		}
		AddBeacon(m, 0.1f, -0.1f, 0.7f, "1,0.9,0.3");
		return;
	}
	AddCylinder(WithMaterial(s, eTexConcrete), 2, 0.2f, 0.8f, 0.33f, -0.62f, 0.24f, 0.16f, 10);
	AddCylinder(WithMaterial(s, eTexMetal), 2, 0.78f, 0.8f, 0.33f, -0.62f, 0.17f, 0.17f, 10);
	AddBox(WithMaterial(s, eTexHull), 0.56f, -0.9f, 0.2f, 0.9f, -0.4f, 0.55f);
	AddBand(WithMaterial(s, eTexGlow), 0.55f, -0.8f, 0.3f, 0.91f, -0.5f, 0.42f);
	AddBeacon(m, 0.75f, -0.2f, 0.6f, "0.3,0.9,1");
}

void BuildResearchCentre(SModel& m)
{
	BuildingFrame(m, 1, 0.8f);
	SShape& s = m.root.shape;
	AddBlock(s, 0.05f, -0.95f, 0.95f, -0.05f, 0.0f, 0.4f, true, true);
	AddDome(WithMaterial(s, eTexGlass), 0.45f, -0.5f, 0.4f, 0.32f, 3, 10);
	AddCylinder(WithMaterial(s, eTexMetal), 2, 0.4f, 0.7f, 0.85f, -0.15f, 0.02f, 0.015f, 4);
	AddCylinder(WithMaterial(s, eTexHull), 2, 0.66f, 0.72f, 0.85f, -0.15f, 0.02f, 0.1f, 8);
	AddBeacon(m, 0.15f, -0.85f, 0.55f, "0.4,1,0.4");
}

void BuildRefinery(SModel& m)
{
	BuildingFrame(m, 1, 0.8f);
	SShape& s = m.root.shape;
	AddBlock(s, 0.05f, -0.95f, 0.95f, -0.05f, 0.0f, 0.3f, false, true);
	for (float y : {-0.72f, -0.3f})
	{
		AddCylinder(WithMaterial(s, eTexMetal), 2, 0.3f, 0.65f, 0.28f, y, 0.16f, 0.16f, 10);
		AddDome(WithMaterial(s, eTexMetal), 0.28f, y, 0.65f, 0.16f, 2, 10);
	}
	AddBox(WithMaterial(s, eTexHull), 0.58f, -0.9f, 0.3f, 0.9f, -0.5f, 0.8f);
	AddBand(WithMaterial(s, eTexWindows), 0.57f, -0.91f, 0.5f, 0.91f, -0.49f, 0.62f);
	AddCylinder(WithMaterial(s, eTexMetal), 0, 0.28f, 0.58f, -0.5f, 0.55f, 0.04f, 0.04f, 6);
	AddBox(WithMaterial(s, eTexRock), 0.6f, -0.45f, 0.3f, 0.9f, -0.1f, 0.34f);
}

/** A mine's head: a low block over the shaft, a headframe of two legs with its wheel, and an ore bin. */
void BuildMineShaft(SModel& m)
{
	BuildingFrame(m, 1, 0.8f);
	SShape& s = m.root.shape;
	AddBlock(s, 0.05f, -0.95f, 0.95f, -0.05f, 0.0f, 0.25f, false, true);
	for (float y : {-0.7f, -0.3f})
	{
		AddBox(WithMaterial(s, eTexMetal), 0.2f, y - 0.03f, 0.25f, 0.6f, y + 0.03f, 0.75f, 0.3f);
	}
	AddCylinder(WithMaterial(s, eTexMetal), 1, -0.72f, -0.28f, 0.3f, 0.72f, 0.08f, 0.08f, 8);
	AddFrustum(WithMaterial(s, eTexHull), 0.6f, -0.9f, 0.25f, 0.92f, -0.5f, 0.5f, -0.03f);
	AddBox(WithMaterial(s, eTexRock), 0.6f, -0.87f, 0.49f, 0.92f, -0.53f, 0.5f);
}

void BuildDefenceTower(SModel& m)
{
	BuildingFrame(m, 1, 0.6f);
	SShape& s = m.root.shape;
	AddFrustum(WithMaterial(s, eTexConcrete), 0.05f, -0.95f, 0.0f, 0.95f, -0.05f, 0.32f, 0.12f);
	AddBox(WithMaterial(s, eTexMetal), 0.3f, -0.97f, 0.15f, 0.7f, -0.8f, 0.22f);
	AddCylinder(WithMaterial(s, eTexHull), 2, 0.32f, 0.6f, 0.5f, -0.5f, 0.16f, 0.14f, 10);
	AddCylinder(WithMaterial(s, eTexMark), 2, 0.5f, 0.56f, 0.5f, -0.5f, 0.15f, 0.15f, 10);
}

void BuildTeleport(SModel& m)
{
	BuildingFrame(m, 1, 0.5f);
	SShape& s = m.root.shape;
	AddCylinder(WithMaterial(s, eTexConcrete), 2, 0.0f, 0.08f, 0.5f, -0.5f, 0.45f, 0.42f, 12);
	AddCylinder(WithMaterial(s, eTexGlow), 2, 0.08f, 0.1f, 0.5f, -0.5f, 0.34f, 0.34f, 12);
	for (float y : {-0.85f, -0.15f})
	{
		AddBox(WithMaterial(s, eTexHull), 0.42f, y - 0.06f, 0.08f, 0.58f, y + 0.06f, 0.5f);
	}
	AddBox(WithMaterial(s, eTexMark), 0.42f, -0.91f, 0.44f, 0.58f, -0.09f, 0.5f);
	m.lights.push_back("Omni 1,0.5,0.5,0.2,1.5,0.3,0.8,1");
}

void BuildConstructionSite(SModel& m, int cells)
{
	BuildingFrame(m, cells, 0.1f);
	SShape& s = m.root.shape;
	const float size = static_cast<float>(cells);
	AddBox(WithMaterial(s, eTexConcrete), 0.05f, -size + 0.05f, 0.0f, size - 0.05f, -0.05f, 0.06f);
	for (float x : {0.1f, size - 0.1f})
	{
		for (float y : {-size + 0.1f, -0.1f})
		{
			AddCylinder(WithMaterial(s, eTexMetal), 2, 0.06f, 0.45f, x, y, 0.025f, 0.025f, 4);
			AddBox(WithMaterial(s, eTexMark), x - 0.06f, y - 0.06f, 0.06f, x + 0.06f, y + 0.06f, 0.1f);
		}
	}
	AddBox(WithMaterial(s, eTexMetal), 0.08f, -0.12f, 0.4f, size - 0.08f, -0.08f, 0.44f);
	AddBox(WithMaterial(s, eTexMetal), 0.08f, -size + 0.08f, 0.4f, size - 0.08f, -size + 0.12f, 0.44f);
}

void BuildBridge(SModel& m)
{
	BuildingFrame(m, 1, 0.1f);
	SShape& s = m.root.shape;
	AddBox(WithMaterial(s, eTexConcrete), 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.1f);
	for (float y : {-0.97f, -0.07f})
	{
		AddBox(WithMaterial(s, eTexMetal), 0.0f, y, 0.1f, 1.0f, y + 0.04f, 0.16f);
	}
}

/** A depot of crates under a roof: supply and transport centres, silos' control rooms and other service buildings. */
void BuildDepot(SModel& m, int cells, float height)
{
	BuildingFrame(m, cells, height);
	SShape& s = m.root.shape;
	const float size = static_cast<float>(cells);
	AddBlock(s, 0.05f, -size + 0.05f, size - 0.05f, -0.05f, 0.0f, height * 0.55f, true, true);
	AddBox(WithMaterial(s, eTexHull), 0.0f, -size, height * 0.55f, size, 0.0f, height * 0.7f, 0.1f);
	AddBox(WithMaterial(s, eTexMark), size * 0.6f, -size * 0.4f, height * 0.7f, size * 0.85f, -size * 0.15f, height);
}

/**
 * The transport centre: a depot over three cells of a 2 x 2 square and the landing pad on the fourth, which the
 * footprint leaves open. The transporter lands on the pad (48) and the units that board it drive onto that cell.
 */
void BuildTransportCentre(SModel& m)
{
	BuildingFrame(m, 2, 1.0f);
	m.boxes = {{0, 0}, {1, 0}, {0, 1}};
	for (SSlot& slot : m.slots)
	{
		if (std::strcmp(slot.code, "LN") == 0)
		{
			slot.x = 1.5f;
			slot.y = -1.5f;
			slot.z = 0.0f;
		}
		else if (std::strcmp(slot.code, "PR") == 0 || std::strcmp(slot.code, "MV") == 0)
		{
			slot.x = 0.5f;
		}
	}
	SShape& s = m.root.shape;
	AddBlock(s, 0.05f, -0.95f, 1.95f, -0.05f, 0.0f, 0.55f, true, true);
	AddBlock(s, 0.05f, -1.95f, 0.95f, -0.95f, 0.0f, 0.55f, true, true);
	AddBox(WithMaterial(s, eTexMark), 1.1f, -1.9f, 0.0f, 1.9f, -1.1f, 0.03f, 0.0f);
}

void BuildSilo(SModel& m)
{
	BuildingFrame(m, 1, 0.3f);
	SShape& s = m.root.shape;
	AddCylinder(WithMaterial(s, eTexConcrete), 2, 0.0f, 0.25f, 0.5f, -0.5f, 0.45f, 0.4f, 10);
	AddCylinder(WithMaterial(s, eTexMark), 2, 0.25f, 0.3f, 0.5f, -0.5f, 0.3f, 0.3f, 10);
}

void BuildDome(SModel& m)
{
	BuildingFrame(m, 1, 0.5f);
	AddCylinder(WithMaterial(m.root.shape, eTexConcrete), 2, 0.0f, 0.06f, 0.5f, -0.5f, 0.47f, 0.45f, 12);
	AddDome(WithMaterial(m.root.shape, eTexHull), 0.5f, -0.5f, 0.06f, 0.44f, 3, 12);
}

// ---- Scenery, projectiles and marks ----------------------------------------------------------------------------

void BuildRock(SModel& m)
{
	AddCrystal(WithMaterial(m.root.shape, eTexRock), 0, 0, 0.12f, 0.32f, 0.26f, 0.24f, 3);
	AddCrystal(m.root.shape, 0.12f, -0.1f, 0.2f, 0.16f, 0.14f, 0.18f, 5);
}

/** A boulder: the rock's crystals, larger and lower. */
void BuildBoulder(SModel& m)
{
	AddCrystal(WithMaterial(m.root.shape, eTexRock), 0, 0, 0.16f, 0.44f, 0.38f, 0.3f, 7);
	AddCrystal(m.root.shape, -0.2f, 0.18f, 0.1f, 0.2f, 0.18f, 0.16f, 4);
}

/** A conifer @p height high: a trunk and three stacked cones of needles, narrower towards the top. */
void BuildConifer(SModel& m, float height)
{
	AddCylinder(WithMaterial(m.root.shape, eTexRock), 2, 0.0f, height * 0.35f, 0, 0, 0.06f, 0.04f, 6);
	SShape& crown = WithMaterial(m.root.shape, eTexFoliage);
	for (int tier = 0; tier < 3; ++tier)
	{
		const float base = height * (0.2f + 0.22f * static_cast<float>(tier));
		const float radius = 0.34f - 0.08f * static_cast<float>(tier);
		AddCylinder(crown, 2, base, base + height * 0.38f, 0, 0, radius, 0.01f, 8);
	}
}

/** A broad-leaved tree: a trunk and a round crown. */
void BuildBroadleaf(SModel& m)
{
	AddCylinder(WithMaterial(m.root.shape, eTexRock), 2, 0.0f, 0.4f, 0, 0, 0.06f, 0.05f, 6);
	AddDome(WithMaterial(m.root.shape, eTexFoliage), 0, 0, 0.3f, 0.36f, 3, 10);
	AddCrystal(m.root.shape, 0, 0, 0.34f, 0.34f, 0.34f, 0.14f, 5);
}

/** What a destroyed vehicle leaves: a burnt, sunken hull with its gun barrel fallen aside and scattered plates. */
void BuildWreck(SModel& m)
{
	SShape& s = WithMaterial(m.root.shape, eTexMetal);
	AddBox(s, -0.34f, -0.24f, 0.0f, 0.34f, 0.24f, 0.16f, 0.06f);
	AddBox(s, -0.14f, -0.14f, 0.16f, 0.14f, 0.12f, 0.26f, 0.04f);
	AddCylinder(s, 0, 0.08f, 0.5f, 0.18f, 0.08f, 0.03f, 0.025f, 6);
	AddCrystal(WithMaterial(m.root.shape, eTexRock), -0.42f, 0.22f, 0.03f, 0.09f, 0.07f, 0.04f, 2);
	AddCrystal(m.root.shape, 0.3f, -0.3f, 0.03f, 0.07f, 0.08f, 0.04f, 6);
}

void BuildWall(SModel& m)
{
	AddBox(WithMaterial(m.root.shape, eTexConcrete), -0.5f, -0.12f, 0.0f, 0.5f, 0.12f, 0.42f);
	AddBox(WithMaterial(m.root.shape, eTexMark), -0.5f, -0.13f, 0.42f, 0.5f, 0.13f, 0.5f);
}

void BuildWallSite(SModel& m)
{
	AddBox(WithMaterial(m.root.shape, eTexConcrete), -0.5f, -0.14f, 0.0f, 0.5f, 0.14f, 0.06f);
	AddBox(WithMaterial(m.root.shape, eTexMark), -0.45f, -0.02f, 0.06f, 0.45f, 0.02f, 0.08f);
}

void BuildMine(SModel& m)
{
	AddCylinder(WithMaterial(m.root.shape, eTexMetal), 2, 0.0f, 0.04f, 0, 0, 0.14f, 0.11f, 8);
	AddCylinder(WithMaterial(m.root.shape, eTexGlow), 2, 0.04f, 0.06f, 0, 0, 0.03f, 0.02f, 6);
}

/** A glowing crystal turning on itself through its frames. */
void BuildArtefact(SModel& m)
{
	SNode crystal;
	crystal.name = m.name + "Crystal";
	crystal.entries = "Position 0,0,0.25\nAnimation 0,16\n{\nTcbRotation 0,0,0,1,0\nTcbRotation 15,0,0,1,5.89\n}\n";
	AddCrystal(WithMaterial(crystal.shape, eTexGlow), 0, 0, 0, 0.1f, 0.1f, 0.18f);
	AddCylinder(WithMaterial(m.root.shape, eTexConcrete), 2, 0.0f, 0.05f, 0, 0, 0.16f, 0.12f, 8);
	m.root.children.push_back(crystal);
}

void BuildShell(SModel& m)
{
	AddCylinder(WithMaterial(m.root.shape, eTexMetal), 0, -0.1f, 0.06f, 0, 0, 0.03f, 0.03f, 6);
	AddCylinder(m.root.shape, 0, 0.06f, 0.1f, 0, 0, 0.03f, 0.0f, 6);
}

void BuildBullet(SModel& m)
{
	AddCylinder(WithMaterial(m.root.shape, eTexGlow), 0, -0.05f, 0.05f, 0, 0, 0.02f, 0.01f, 4);
}

void BuildRocket(SModel& m)
{
	AddCylinder(WithMaterial(m.root.shape, eTexHull), 2, -0.2f, 0.12f, 0, 0, 0.045f, 0.045f, 6);
	AddCylinder(WithMaterial(m.root.shape, eTexMetal), 2, 0.12f, 0.2f, 0, 0, 0.045f, 0.0f, 6);
	AddCylinder(WithMaterial(m.root.shape, eTexGlow), 2, -0.24f, -0.2f, 0, 0, 0.02f, 0.035f, 6);
	AddBox(WithMaterial(m.root.shape, eTexMark), -0.09f, -0.005f, -0.2f, 0.09f, 0.005f, -0.1f);
}

void BuildMeteor(SModel& m)
{
	AddCrystal(WithMaterial(m.root.shape, eTexRock), 0, 0, 0, 0.2f, 0.2f, 0.2f, 9);
	AddCrystal(WithMaterial(m.root.shape, eTexGlow), -0.08f, 0, 0.05f, 0.12f, 0.1f, 0.1f, 4);
}

void BuildBeam(SModel& m, float radius, bool upright, float length)
{
	AddCylinder(WithMaterial(m.root.shape, eTexGlow), upright ? 2 : 0, 0.0f, length, 0, 0, radius, radius, 6);
}

// ---- The table ---------------------------------------------------------------------------------------------------

/** A builder of one look. */
using LookBuilder = void (*)(SModel&);

struct SLook
{
	const char* name; ///< the model name without a side prefix
	bool sided;       ///< every side has its own model of this name ("RIR_" name, "ED_" name, "LC_" name)
	LookBuilder build;
};

const SLook LookTable[] = {
	// Chassis.
	{"TankBody", true, [](SModel& m) { BuildVehicle(m, eTracked, eFighting); }},
	{"BuilderBody", true, [](SModel& m) { BuildVehicle(m, eTracked, eBuilding); }},
	{"MinerBody", true, [](SModel& m) { BuildVehicle(m, eWheeled, eMining); }},
	{"RepairerBody", true, [](SModel& m) { BuildVehicle(m, eWheeled, eRepairing); }},
	{"SapperBody", true, [](SModel& m) { BuildVehicle(m, eTracked, eSapping); }},
	{"SupplyBody", true, [](SModel& m) { BuildVehicle(m, eWheeled, eSupplying); }},
	{"HoverBody", true, [](SModel& m) { BuildVehicle(m, eHover, eFighting); }},
	{"WheeledBody", true, [](SModel& m) { BuildVehicle(m, eWheeled, eFighting); }},
	{"TransporterBody", true, [](SModel& m) { BuildAircraft(m, 2, 1.4f); }},
	{"FreighterBody", true, [](SModel& m) { BuildAircraft(m, 1, 1.6f); }},
	{"LifterBody", true, [](SModel& m) { BuildAircraft(m, 2, 1.0f); }},
	{"AircraftBody", true, [](SModel& m) { BuildAircraft(m, 1, 1.0f); }},
	// Weapons and equipment.
	{"Cannon", true, [](SModel& m) { BuildWeapon(m, eGunBarrel); }},
	{"MachineGun", false, [](SModel& m) { BuildWeapon(m, eTwinBarrels); }},
	{"HeavyCannon", false, [](SModel& m) { BuildWeapon(m, eHeavyBarrel); }},
	{"RocketLauncher", false, [](SModel& m) { BuildWeapon(m, eRocketPod); }},
	{"Laser", false, [](SModel& m) { BuildWeapon(m, eLaserLens); }},
	{"ElectricEmitter", false, [](SModel& m) { BuildWeapon(m, eCoil); }},
	{"RepairTool", false, [](SModel& m) { BuildEquipment(m, eRepairArm, 0.2f); }},
	{"ContainerArm", false, [](SModel& m) { BuildEquipment(m, eContainerClaw, 0.25f); }},
	{"RadarDish", false, [](SModel& m) { BuildEquipment(m, eRadar, 0.3f); }},
	{"PartExchange", false, [](SModel& m) { BuildEquipment(m, eExchanger, 0.15f); }},
	// Buildings.
	{"Headquarters", true, BuildHeadquarters},
	{"Factory", true, BuildFactory},
	{"PowerPlant", true, [](SModel& m) { BuildPowerPlant(m, m.side == "LC"); }},
	{"ResearchCentre", true, BuildResearchCentre},
	{"Refinery", true, BuildRefinery},
	{"MineShaft", true, BuildMineShaft},
	{"SupplyCentre", true, [](SModel& m) { BuildDepot(m, 1, 0.7f); }},
	{"TransportCentre", true, BuildTransportCentre},
	{"MachineGunTower", false, BuildDefenceTower},
	{"HeavyCannonTower", false, BuildDefenceTower},
	{"RocketLauncherTower", false, BuildDefenceTower},
	{"LaserTower", false, BuildDefenceTower},
	{"ElectricEmitterTower", false, BuildDefenceTower},
	{"ConstructionSite", false, [](SModel& m) { BuildConstructionSite(m, 1); }},
	{"ConstructionSiteLarge", false, [](SModel& m) { BuildConstructionSite(m, 2); }},
	{"Teleport", false, BuildTeleport},
	{"BridgeSegment", false, BuildBridge},
	{"Silo", false, BuildSilo},
	{"Dome", false, BuildDome},
	// Scenery, traps and projectiles.
	{"Rock", false, BuildRock},
	{"Boulder", false, BuildBoulder},
	{"Conifer", false, [](SModel& m) { BuildConifer(m, 1.0f); }},
	{"ConiferTall", false, [](SModel& m) { BuildConifer(m, 1.6f); }},
	{"Broadleaf", false, BuildBroadleaf},
	{"Wreck", false, BuildWreck},
	{"Wall", false, BuildWall},
	{"WallSite", false, BuildWallSite},
	{"Mine", false, BuildMine},
	{"Artefact", false, BuildArtefact},
	{"Shell", false, BuildShell},
	{"Bullet", false, BuildBullet},
	{"Rocket", false, BuildRocket},
	{"Meteor", false, BuildMeteor},
	{"Lightning", false, [](SModel& m) { BuildBeam(m, 0.05f, true, 0.6f); }},
	{"LaserBeam", false, [](SModel& m) { BuildBeam(m, 0.02f, false, 1.0f); }},
	{"ElectricBeam", false, [](SModel& m) { BuildBeam(m, 0.02f, false, 1.0f); }},
	// The research pictures.
	{"ResearchBuilding", false, BuildHeadquarters},
	{"ResearchTunnel", false, BuildTeleport},
	{"ResearchWeapon", false, [](SModel& m) { BuildWeapon(m, eHeavyBarrel); }},
	{"ResearchChassis", false, [](SModel& m) { BuildVehicle(m, eTracked, eFighting); }},
	{"ResearchShield", false, BuildDome},
	// The engine's own: status marks over objects (drawn at the object's place, so they float above a unit's roof),
	// the sphere of sphere effects and the default model.
	{"Noise", false,
	 [](SModel& m) { AddBox(WithMaterial(m.root.shape, eTexGlow), -0.1f, -0.1f, 0.7f, 0.1f, 0.1f, 0.9f, 0.1f); }},
	{"Scream", false,
	 [](SModel& m) { AddCylinder(WithMaterial(m.root.shape, eTexGlow), 2, 0.7f, 0.9f, 0, 0, 0.08f, 0.08f); }},
	{"Disable", false,
	 [](SModel& m) { AddBox(WithMaterial(m.root.shape, eTexGlow), -0.1f, -0.02f, 0.7f, 0.1f, 0.02f, 0.9f); }},
	{"NEXSPHERE", false,
	 [](SModel& m) { AddCylinder(WithMaterial(m.root.shape, eTexGlass), 2, -0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 12); }},
	{"XXDEFAULT", false,
	 [](SModel& m)
	 {
		 AddBox(WithMaterial(m.root.shape, eTexHull), -0.25f, -0.25f, 0, 0.25f, 0.25f, 0.5f);
		 AddBand(WithMaterial(m.root.shape, eTexMark), -0.26f, -0.26f, 0.2f, 0.26f, 0.26f, 0.3f);
	 }},
};

/** Words of a name the table does not hold, and the look they choose; the first word found counts. */
const struct
{
	const char* word;
	const char* look;
} LookTableWords[] = {
	{"SupplyTransporter", "SupplyBody"},
	{"Container", "SupplyBody"},
	{"Tower", "HeavyCannonTower"},
	{"Supply", "SupplyCentre"},
	{"Transporter", "TransporterBody"},
	{"Freighter", "FreighterBody"},
	{"Lifter", "LifterBody"},
	{"Heli", "AircraftBody"},
	{"Copter", "AircraftBody"},
	{"Air", "AircraftBody"},
	{"Plane", "AircraftBody"},
	{"Jet", "AircraftBody"},
	{"Bomber", "AircraftBody"},
	{"Hover", "HoverBody"},
	{"Wheel", "WheeledBody"},
	{"Truck", "WheeledBody"},
	{"Builder", "BuilderBody"},
	{"Miner", "MinerBody"},
	{"Harvest", "MinerBody"},
	{"Repair", "RepairerBody"},
	{"Sapper", "SapperBody"},
	{"Body", "TankBody"},
	{"Tank", "TankBody"},
	{"Chassis", "TankBody"},
	{"Headquarters", "Headquarters"},
	{"Factory", "Factory"},
	{"Barracks", "Factory"},
	{"Transport", "TransportCentre"},
	{"Power", "PowerPlant"},
	{"Solar", "PowerPlant"},
	{"Generator", "PowerPlant"},
	{"Research", "ResearchCentre"},
	{"Lab", "ResearchCentre"},
	{"Refinery", "Refinery"},
	{"Mine", "MineShaft"},
	{"Silo", "Silo"},
	{"Dome", "Dome"},
	{"Wall", "Wall"},
	{"Teleport", "Teleport"},
	{"Bridge", "BridgeSegment"},
	{"Site", "ConstructionSite"},
	{"Rocket", "RocketLauncher"},
	{"Missile", "RocketLauncher"},
	{"Launcher", "RocketLauncher"},
	{"Laser", "Laser"},
	{"Beam", "LaserBeam"},
	{"Emitter", "ElectricEmitter"},
	{"MachineGun", "MachineGun"},
	{"Gun", "Cannon"},
	{"Cannon", "Cannon"},
	{"Artillery", "HeavyCannon"},
	{"Mortar", "HeavyCannon"},
	{"Radar", "RadarDish"},
	{"Jammer", "RadarDish"},
	{"Shadow", "RadarDish"},
	{"Shield", "RadarDish"},
	{"Tool", "RepairTool"},
	{"Arm", "ContainerArm"},
	{"Relay", "RadarDish"},
	{"Centre", "SupplyCentre"},
	{"Center", "SupplyCentre"},
	{"Depot", "SupplyCentre"},
	{"Stone", "Rock"},
	{"Boulder", "Rock"},
	{"Crystal", "Artefact"},
};

/** The look of @p name; a model of a side takes only the looks that each side has (so that "RIR_Mine" is a mine's
 * head, not the scenery's land mine). */
const SLook* FindLook(const std::string& name, bool sided)
{
	for (const SLook& look : LookTable)
	{
		if (name == look.name && (look.sided || !sided))
		{
			return &look;
		}
	}
	return nullptr;
}

const SLook* ChooseLook(const std::string& base, bool sided)
{
	if (const SLook* look = FindLook(base, sided))
	{
		return look;
	}
	for (const auto& word : LookTableWords)
	{
		if (base.find(word.word) != std::string::npos)
		{
			if (const SLook* look = FindLook(word.look, false))
			{
				return look;
			}
		}
	}
	return FindLook("XXDEFAULT", false);
}

const char* const LookSidePrefixes[] = {"RIR_", "ED_", "LC_"};
} // namespace

namespace
{
/**
 * Turns @p node and its children over in y (vertices, normals, and the faces' turn so that they still face out). The
 * building looks are drawn in the mesh text's own axes, where the footprint grows towards -y; the shapes hold the
 * game's axes, in which it grows towards +y.
 */
void TurnOverInY(SNode& node)
{
	for (SVec& v : node.shape.vertices)
	{
		v[1] = -v[1];
	}
	for (SVec& n : node.shape.normals)
	{
		n[1] = -n[1];
	}
	for (auto& f : node.shape.faces)
	{
		std::swap(f[0], f[1]);
		std::swap(f[3], f[4]);
	}
	for (SNode& child : node.children)
	{
		TurnOverInY(child);
	}
}
} // namespace

std::string SampleModelText(const std::string& name)
{
	SModel model;
	model.name = name;
	std::string base = name;
	for (const char* prefix : LookSidePrefixes)
	{
		const size_t length = std::strlen(prefix);
		if (name.compare(0, length, prefix) == 0)
		{
			model.side = std::string(prefix, length - 1);
			base = name.substr(length);
		}
	}
	ChooseLook(base, !model.side.empty())->build(model);
	// A look on a footprint (a building) stands on its footprint's cells: once it stood two cells off them in y.
	if (!model.boxes.empty())
	{
		TurnOverInY(model.root);
	}
	return MeshText(model);
}

std::vector<std::string> SampleModelNames()
{
	std::vector<std::string> names;
	for (const SLook& look : LookTable)
	{
		if (!look.sided)
		{
			names.emplace_back(look.name);
			continue;
		}
		for (const char* prefix : LookSidePrefixes)
		{
			names.push_back(prefix + std::string(look.name));
		}
	}
	return names;
}
