// The rights and the cost of every host entry, in runs of consecutive indexes: what the entry may do decides which
// scripts may call it (EScriptHostRights), what its host code does decides what a call counts against the tick's
// budget (EScriptHostCost). An index that no run names stays unclassified, and the scripts of active objects may not
// call it.
//
// How the entries are judged: questions (Get, Is, Has, Can ...) and the script's own references read; commands and
// setters of a unit, a building, a platoon or a player act on that target, and so do the searches, which keep their
// results in the searching object; adding and removing platoon members act on the member too; what changes the game
// for every player (the mission, campaign and scenario functions, alliances, gifts, research and buildings allowed,
// the computer player switched on, victory and defeat, a unit's owner, condition restored out of nothing) governs.
#include "scriptapi/ScriptHostLists.h"

namespace
{
struct SHostRightsRun
{
	i16 first;
	i16 last;
	EScriptHostRights rights;
	EScriptHostCost cost;
};

// clang-format off
constexpr SHostRightsRun HostRightsRuns[] = {
	{0, 6, eScriptHostReads, eScriptHostCostCall}, // GetDistance .. DoNothing
	{7, 7, eScriptHostReads, eScriptHostCostTrace}, // ScriptTraceNumber
	{8, 8, eScriptHostReads, eScriptHostCostCall}, // DoNothing1
	{9, 9, eScriptHostReads, eScriptHostCostTrace}, // ScriptTraceText
	{10, 14, eScriptHostReads, eScriptHostCostCall}, // DoNothing1 .. IsInPlatoon
	{15, 15, eScriptHostOwnTarget, eScriptHostCostCall}, // PlayTalk
	{16, 25, eScriptHostReads, eScriptHostCostCall}, // HasEquipmentCapability8 .. GetSupplyCenterX
	{26, 26, eScriptHostOwnTarget, eScriptHostCostSearch}, // FindSupplyCenter
	{27, 27, eScriptHostReads, eScriptHostCostCall}, // IsNotHeld
	{28, 28, eScriptHostOwnTarget, eScriptHostCostCall}, // SetCellHold
	{29, 31, eScriptHostOwnTarget, eScriptHostCostSearch}, // FindNearestEnemyTarget .. FindNearestEnemy
	{32, 34, eScriptHostOwnTarget, eScriptHostCostCall}, // ClearSearchResults .. FirstSearchResult
	{35, 35, eScriptHostReads, eScriptHostCostCall}, // GetSearchResultCount
	{36, 38, eScriptHostOwnTarget, eScriptHostCostSearch}, // SortSearchResults .. FindObject
	{39, 40, eScriptHostReads, eScriptHostCostCall}, // GetAngleToPoint .. GetAngleToObject
	{41, 42, eScriptHostOwnTarget, eScriptHostCostCall}, // SetLinkedObject .. ClearLastAttacker
	{43, 43, eScriptHostReads, eScriptHostCostCall}, // GetLastAttacker
	{44, 44, eScriptHostOwnTarget, eScriptHostCostCall}, // GoToSupplyCenter
	{45, 45, eScriptHostReads, eScriptHostCostCall}, // IsCellPassable
	{46, 46, eScriptHostOwnTarget, eScriptHostCostCall}, // SetLights
	{47, 49, eScriptHostReads, eScriptHostCostCall}, // GetStandPointDirection .. GetStandPointY
	{50, 50, eScriptHostOwnTarget, eScriptHostCostSearch}, // ComputeStandPoint
	{51, 59, eScriptHostReads, eScriptHostCostCall}, // GetLocationZ .. HasFlag1000
	{60, 72, eScriptHostOwnTarget, eScriptHostCostCall}, // StartCommand12 .. StartCommand2
	{73, 88, eScriptHostReads, eScriptHostCostCall}, // GetDistanceTo .. HasNoCommand
	{89, 89, eScriptHostOwnTarget, eScriptHostCostCall}, // DropCommandTarget
	{90, 90, eScriptHostReads, eScriptHostCostCall}, // IsMoveState1
	{91, 91, eScriptHostOwnTarget, eScriptHostCostCall}, // StartCommand1
	{92, 117, eScriptHostReads, eScriptHostCostCall}, // IsPassive .. IsWeaponFlag1
	{118, 119, eScriptHostOwnTarget, eScriptHostCostCall}, // StopWeapon .. SetWeaponMode
	{120, 121, eScriptHostReads, eScriptHostCostCall}, // GetWeaponHitStateAt .. GetWeaponHitState
	{122, 123, eScriptHostOwnTarget, eScriptHostCostCall}, // SetWeaponTargetPoint .. SetWeaponTarget
	{124, 138, eScriptHostReads, eScriptHostCostCall}, // GetWeaponReach .. IsMinePlanShaped
	{139, 139, eScriptHostOwnTarget, eScriptHostCostCall}, // NextMinePoint
	{140, 143, eScriptHostReads, eScriptHostCostCall}, // GetMinePlanZ .. HasMinePlan
	{144, 145, eScriptHostOwnTarget, eScriptHostCostCall}, // ClearMinePlan .. AddMinePoint
	{146, 149, eScriptHostOwnTarget, eScriptHostCostSearch}, // ExtendMinePlan .. PlanMineLine
	{150, 153, eScriptHostReads, eScriptHostCostCall}, // CanLayMineAt .. IsLayingMines
	{154, 154, eScriptHostOwnTarget, eScriptHostCostCall}, // StartCommand13
	{155, 157, eScriptHostReads, eScriptHostCostCall}, // ScriptStreamCountedRef .. ScriptReleaseObject
	{158, 159, eScriptHostOwnTarget, eScriptHostCostSearch}, // FindNearestBuilding11 .. FindNearestBuilding10
	{160, 162, eScriptHostReads, eScriptHostCostCall}, // GetFoundResourceZ .. GetFoundResourceX
	{163, 163, eScriptHostOwnTarget, eScriptHostCostSearch}, // FindResource
	{164, 168, eScriptHostReads, eScriptHostCostCall}, // HasLoad .. GetDeliveryBuildingX
	{169, 170, eScriptHostOwnTarget, eScriptHostCostCall}, // ClearHarvestPoint .. SetHarvestPoint
	{171, 171, eScriptHostReads, eScriptHostCostCall}, // GetDeliveryBuilding
	{172, 172, eScriptHostOwnTarget, eScriptHostCostCall}, // SetDeliveryBuilding
	{173, 174, eScriptHostReads, eScriptHostCostCall}, // IsUnloading .. IsHarvesting
	{175, 176, eScriptHostOwnTarget, eScriptHostCostCall}, // StartCommand15 .. StartCommand14
	{177, 179, eScriptHostReads, eScriptHostCostCall}, // ScriptStreamCountedRef .. ScriptReleaseObject
	{180, 183, eScriptHostOwnTarget, eScriptHostCostSearch}, // FindNearestUsableObject .. FindNearestBuilding9
	{184, 190, eScriptHostReads, eScriptHostCostCall}, // GetBuildingPointZAt .. GetContainerDestination
	{191, 191, eScriptHostOwnTarget, eScriptHostCostCall}, // SetContainerDestination
	{192, 195, eScriptHostReads, eScriptHostCostCall}, // GetContainerSourceZ .. GetContainerSource
	{196, 196, eScriptHostOwnTarget, eScriptHostCostCall}, // SetContainerSource
	{197, 199, eScriptHostReads, eScriptHostCostCall}, // HasContainer .. IsLoadingContainer
	{200, 202, eScriptHostOwnTarget, eScriptHostCostCall}, // StartCommand18 .. StartCommand16
	{203, 205, eScriptHostReads, eScriptHostCostCall}, // ScriptStreamCountedRef .. ScriptReleaseObject
	{206, 209, eScriptHostOwnTarget, eScriptHostCostCall}, // SetRepairFlag4 .. SetRepairLevel
	{210, 211, eScriptHostReads, eScriptHostCostCall}, // GetReachPointZ .. GetReachPointY
	{212, 212, eScriptHostOwnTarget, eScriptHostCostSearch}, // FindReachPoint
	{213, 228, eScriptHostReads, eScriptHostCostCall}, // IsObjectInReachFrom .. IsRepairing
	{229, 232, eScriptHostOwnTarget, eScriptHostCostCall}, // StartCommand22 .. StartCommand19
	{233, 235, eScriptHostReads, eScriptHostCostCall}, // ScriptStreamCountedRef .. ScriptReleaseObject
	{236, 236, eScriptHostOwnTarget, eScriptHostCostSearch}, // FindNearestBuilding8
	{237, 238, eScriptHostOwnTarget, eScriptHostCostCall}, // TurnToSupplyTarget .. NextSupplyTarget
	{239, 240, eScriptHostReads, eScriptHostCostCall}, // GetSupplyTargetPointZ .. GetSupplyTargetPointY
	{241, 241, eScriptHostOwnTarget, eScriptHostCostSearch}, // FindSupplyTargetPoint
	{242, 242, eScriptHostOwnTarget, eScriptHostCostCall}, // DeliverSupply
	{243, 252, eScriptHostReads, eScriptHostCostCall}, // IsSupplyTargetGone .. GetHomeBuilding
	{253, 253, eScriptHostOwnTarget, eScriptHostCostCall}, // SetSupplyTarget
	{254, 256, eScriptHostReads, eScriptHostCostCall}, // HasSupplyTargets .. IsLoadingSupply
	{257, 258, eScriptHostOwnTarget, eScriptHostCostCall}, // StartCommand24 .. StartCommand23
	{259, 261, eScriptHostReads, eScriptHostCostCall}, // ScriptStreamCountedRef .. ScriptReleaseObject
	{262, 262, eScriptHostOwnTarget, eScriptHostCostCall}, // NextBuildPoint
	{263, 266, eScriptHostReads, eScriptHostCostCall}, // GetBuildPlanZ .. HasBuildPlan
	{267, 267, eScriptHostOwnTarget, eScriptHostCostCall}, // ClearBuildPlan
	{268, 268, eScriptHostReads, eScriptHostCostCall}, // CanAddBuildPoint
	{269, 269, eScriptHostOwnTarget, eScriptHostCostCall}, // AddBuildPoint
	{270, 270, eScriptHostOwnTarget, eScriptHostCostSearch}, // PlanBuildLine
	{271, 276, eScriptHostReads, eScriptHostCostCall}, // GetBuildPointZ .. GetBuildMode
	{277, 278, eScriptHostOwnTarget, eScriptHostCostCall}, // SetBuildMode .. SetBuildingJob
	{279, 279, eScriptHostReads, eScriptHostCostCall}, // IsBuilding
	{280, 281, eScriptHostOwnTarget, eScriptHostCostCall}, // StartCommand26 .. StartCommand25
	{282, 285, eScriptHostReads, eScriptHostCostCall}, // ScriptStreamCountedRef .. GetPlatoonUnitTypes
	{286, 288, eScriptHostOwnTarget, eScriptHostCostCall}, // SwapMembers .. SetPlatoonFlags
	{289, 289, eScriptHostReads, eScriptHostCostCall}, // IsMember
	{290, 290, eScriptHostOwnTarget, eScriptHostCostCall}, // CenterFormationOn
	{291, 292, eScriptHostReads, eScriptHostCostCall}, // GetMemberOffsetY .. GetMemberOffsetX
	{293, 293, eScriptHostOwnTarget, eScriptHostCostCall}, // SetMemberOffset
	{294, 297, eScriptHostReads, eScriptHostCostCall}, // GetMember .. MemberIsWeaponTargetable
	{298, 298, eScriptHostOwnTarget, eScriptHostCostCall}, // MemberClearLastAttacker
	{299, 304, eScriptHostReads, eScriptHostCostCall}, // MemberGetLastAttacker .. DoNothing3
	{305, 305, eScriptHostOwnTarget, eScriptHostCostCall}, // StartCommand10
	{306, 306, eScriptHostReads, eScriptHostCostCall}, // HasFlag1000
	{307, 307, eScriptHostOwnTarget, eScriptHostCostCall}, // MovePlatoon
	{308, 309, eScriptHostOwnAll, eScriptHostCostCall}, // RemovePlatoonMember .. AddPlatoonMember
	{310, 313, eScriptHostOwnTarget, eScriptHostCostCall}, // MemberSetLights .. MemberSetWeaponMode
	{314, 315, eScriptHostReads, eScriptHostCostCall}, // MemberGetWeaponHitStateAt .. MemberGetWeaponHitState
	{316, 317, eScriptHostOwnTarget, eScriptHostCostCall}, // MemberSetWeaponTargetPoint .. MemberSetWeaponTarget
	{318, 321, eScriptHostReads, eScriptHostCostCall}, // MemberGetWeaponReach .. MemberGetWeaponCount
	{322, 323, eScriptHostOwnTarget, eScriptHostCostCall}, // DisbandPlatoon .. SetMembersFlag
	{324, 325, eScriptHostOwnTarget, eScriptHostCostSearch}, // MemberFindNearestEnemyOfKinds .. MemberFindNearestEnemy
	{326, 328, eScriptHostOwnTarget, eScriptHostCostCall}, // MemberClearSearchResults .. MemberFirstSearchResult
	{329, 329, eScriptHostReads, eScriptHostCostCall}, // MemberGetSearchResultCount
	{330, 332, eScriptHostOwnTarget, eScriptHostCostSearch}, // MemberSortSearchResults .. MemberFindObject
	{333, 347, eScriptHostReads, eScriptHostCostCall}, // HasEquipmentCapability8 .. GetFirstMemberColourIndex
	{348, 350, eScriptHostOwnTarget, eScriptHostCostCall}, // DropCommandTarget .. MembersSetWeaponTarget
	{351, 352, eScriptHostReads, eScriptHostCostCall}, // ScriptStreamCountedRef .. GetCampaignState
	{353, 354, eScriptHostGoverns, eScriptHostCostCall}, // SetTimeOfDay .. SetEndVideo
	{355, 355, eScriptHostReads, eScriptHostCostCall}, // GetActiveLevelsMask
	{356, 356, eScriptHostGoverns, eScriptHostCostCall}, // SetActiveLevelsMask
	{357, 357, eScriptHostGoverns, eScriptHostCostTrace}, // ShowTranslatedMessage
	{358, 358, eScriptHostGoverns, eScriptHostCostCall}, // PlayCampaignVideo
	{359, 360, eScriptHostReads, eScriptHostCostCall}, // DoNothing1 .. DoNothing1
	{361, 368, eScriptHostGoverns, eScriptHostCostCall}, // SetViewCameraEx .. RestoreCamera
	{369, 369, eScriptHostReads, eScriptHostCostCall}, // GetMissionState
	{370, 371, eScriptHostGoverns, eScriptHostCostCall}, // SetMissionState .. SetCampaignValue
	{372, 373, eScriptHostReads, eScriptHostCostCall}, // GetCampaignValue .. GetHumanPlayerValue
	{374, 374, eScriptHostGoverns, eScriptHostCostCreation}, // CreateCampaignPlayer
	{375, 377, eScriptHostGoverns, eScriptHostCostCall}, // SetCampaignObject .. SetControlledPlayer
	{378, 379, eScriptHostGoverns, eScriptHostCostCreation}, // StartMissionEx .. StartMission
	{380, 387, eScriptHostReads, eScriptHostCostCall}, // GetCurrentMission .. IsMissionFlag20
	{388, 398, eScriptHostGoverns, eScriptHostCostCall}, // SetMissionsFlag10InMask .. SetCampaignMission
	{399, 401, eScriptHostReads, eScriptHostCostCall}, // GetGameTicks .. GetAIThreshold
	{402, 406, eScriptHostOwnTarget, eScriptHostCostCall}, // SetAIThreshold .. AddAIObject
	{407, 407, eScriptHostGoverns, eScriptHostCostCall}, // CopyTechnologyFrom
	{408, 408, eScriptHostOwnTarget, eScriptHostCostCall}, // SetPlayerWord
	{409, 409, eScriptHostGoverns, eScriptHostCostCall}, // SetAIScript
	{410, 423, eScriptHostOwnTarget, eScriptHostCostCall}, // SetAIPlatoonList5 .. RussianAttack
	{424, 424, eScriptHostOwnTarget, eScriptHostCostCreation}, // CreateDefaultUnit
	{425, 425, eScriptHostReads, eScriptHostCostCall}, // GetRace
	{426, 426, eScriptHostOwnTarget, eScriptHostCostCreation}, // CreateUnit
	{427, 429, eScriptHostGoverns, eScriptHostCostCall}, // EnableBuilding .. EnableResearch
	{430, 431, eScriptHostReads, eScriptHostCostCall}, // GetNumber .. GetIFF
	{432, 435, eScriptHostOwnTarget, eScriptHostCostCall}, // SetPointToQuarter .. SetPointToAssemble
	{436, 436, eScriptHostReads, eScriptHostCostCall}, // GetMilitaryUnitsLimit
	{437, 439, eScriptHostGoverns, eScriptHostCostCall}, // SetMilitaryUnitsLimit .. EnableSendingToBase
	{440, 443, eScriptHostReads, eScriptHostCostCall}, // GetMoneySentToOrbit .. GetName
	{444, 446, eScriptHostOwnTarget, eScriptHostCostCall}, // SetName .. SetPlayerViewCamera
	{447, 448, eScriptHostGoverns, eScriptHostCostCall}, // Victory .. Defeat
	{449, 450, eScriptHostReads, eScriptHostCostSearch}, // IsPointLocated .. IsPointLocated
	{451, 452, eScriptHostReads, eScriptHostCostCall}, // GetStartingPointY .. GetStartingPointX
	{453, 455, eScriptHostGoverns, eScriptHostCostCall}, // AIEnableFeatures2 .. AIEnable
	{456, 461, eScriptHostReads, eScriptHostCostSearch}, // GetNumberOfBuildings .. GetNumberOfUnits
	{462, 462, eScriptHostGoverns, eScriptHostCostCall}, // GiveTo
	{463, 466, eScriptHostGoverns, eScriptHostCostSearch}, // GiveAllBuildingsTo .. GiveAllUnitsTo
	{467, 467, eScriptHostReads, eScriptHostCostCall}, // GetScriptUnit
	{468, 468, eScriptHostOwnTarget, eScriptHostCostCall}, // SetScriptUnit
	{469, 469, eScriptHostReads, eScriptHostCostCall}, // GetScriptData
	{470, 470, eScriptHostOwnTarget, eScriptHostCostCall}, // SetScriptData
	{471, 473, eScriptHostGoverns, eScriptHostCostCall}, // SetAlly .. SetEnemy
	{474, 474, eScriptHostReads, eScriptHostCostCall}, // GetMoney
	{475, 476, eScriptHostOwnTarget, eScriptHostCostCall}, // SetMoney .. AddMoney
	{477, 479, eScriptHostReads, eScriptHostCostCall}, // ScriptStreamObjectRef .. DoNothing1
	{480, 860, eScriptHostGoverns, eScriptHostCostTrace}, // SetConsoleText .. SetConsoleText
	{861, 861, eScriptHostGoverns, eScriptHostCostCreation}, // CreateArtefact
	{862, 862, eScriptHostGoverns, eScriptHostCostTrace}, // RegisterGoal
	{863, 867, eScriptHostReads, eScriptHostCostCall}, // ResourcesLeftInMoney .. PointExist
	{868, 869, eScriptHostGoverns, eScriptHostCostCall}, // SetMiningQuantum .. CallCamera
	{870, 870, eScriptHostReads, eScriptHostCostCall}, // IsGoalEnabled
	{871, 873, eScriptHostGoverns, eScriptHostCostCall}, // EnableMissionGoalsButton .. EnableEndMissionButton
	{874, 877, eScriptHostReads, eScriptHostCostCall}, // GetBottom .. GetLeft
	{878, 879, eScriptHostReads, eScriptHostCostSearch}, // GetUnit .. GetUnit
	{880, 890, eScriptHostGoverns, eScriptHostCostSearch}, // HideArea .. Rain
	{891, 891, eScriptHostReads, eScriptHostCostCall}, // GetGoalState
	{892, 893, eScriptHostGoverns, eScriptHostCostCall}, // SetGoalState .. EnableGoal
	{894, 895, eScriptHostReads, eScriptHostCostCall}, // GetPlayer .. GetMissionTime
	{896, 898, eScriptHostGoverns, eScriptHostCostCall}, // EndMission .. SendCampaignEvent
	{899, 900, eScriptHostReads, eScriptHostCostCall}, // GetWorldNum .. DoNothing1
	{901, 981, eScriptHostOwnTarget, eScriptHostCostCall}, // CommandUserArea9 .. CommandStop
	{982, 983, eScriptHostGoverns, eScriptHostCostCall}, // Repaint .. ChangePlayer
	{984, 984, eScriptHostReads, eScriptHostCostCall}, // IsInWorld
	{985, 985, eScriptHostGoverns, eScriptHostCostCall}, // RegenerateTemperature
	{986, 987, eScriptHostReads, eScriptHostCostCall}, // GetMaxTemperature .. GetTemperature
	{988, 988, eScriptHostGoverns, eScriptHostCostCall}, // RegenerateElectronics
	{989, 990, eScriptHostReads, eScriptHostCostCall}, // GetMaxElectronics .. GetElectronics
	{991, 991, eScriptHostGoverns, eScriptHostCostCall}, // RegenerateShield
	{992, 993, eScriptHostReads, eScriptHostCostCall}, // GetMaxShield .. GetShield
	{994, 994, eScriptHostGoverns, eScriptHostCostCall}, // RegenerateAmmo
	{995, 996, eScriptHostReads, eScriptHostCostCall}, // GetMaxAmmo .. GetAmmo
	{997, 997, eScriptHostGoverns, eScriptHostCostCall}, // RegenerateHP
	{998, 1007, eScriptHostReads, eScriptHostCostCall}, // GetMaxHP .. IsAIEnabled
	{1008, 1134, eScriptHostGoverns, eScriptHostCostTrace}, // SetConsoleTextCol .. SetConsoleTextCol2
	{1135, 1135, eScriptHostGoverns, eScriptHostCostCall}, // BroadcastScriptEvent
	{1136, 1136, eScriptHostOwnTarget, eScriptHostCostCreation}, // CreateUnitAtBase
	{1137, 1137, eScriptHostReads, eScriptHostCostCall}, // ScriptRandom
	{1138, 1218, eScriptHostOwnTarget, eScriptHostCostCall}, // CommandUserArea9 .. CommandStop
	{1219, 1223, eScriptHostReads, eScriptHostCostCall}, // ScriptStreamCountedRef .. ReturnZero2
};
// clang-format on
} // namespace

void ClassifyScriptHostEntries(SScriptHostEntry* entries)
{
	for (const SHostRightsRun& run : HostRightsRuns)
	{
		for (i32 i = run.first; i <= run.last && i < ScriptHostFunctionCount; i++)
		{
			entries[i].rights = run.rights;
			// A plain call that may change something is an order or a setter: its host code does more.
			entries[i].cost =
				run.cost == eScriptHostCostCall && run.rights != eScriptHostReads ? eScriptHostCostAct : run.cost;
		}
	}
}
