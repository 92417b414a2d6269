/*
 * Looks up key names by code and answers whether a key is reserved or held down. The name lookup
 * is a binary search over a sorted constant table, while the reserved and modifier lists are short
 * enough to scan in order. Key-down queries go through IsShortcutKeyDown, which reads the byte
 * array that ShortcutKeyState points to, so their answers are only as fresh as that array.
 */
#include "world/KeyNames.h"

#include "world/ShortcutKeyState.h"

// Entries must stay in ascending order of code, or GetKeyNameText misses keys. KeyNameCount must
// match the number of entries: with too few, the tail would be filled with code 0 and a null name,
// which breaks the order.
const CKeyName KeyNames[KeyNameCount] = {
	{0x01, "translateKeyESCAPE"},     {0x02, "translateKey1"},           {0x03, "translateKey2"},
	{0x04, "translateKey3"},          {0x05, "translateKey4"},           {0x06, "translateKey5"},
	{0x07, "translateKey6"},          {0x08, "translateKey7"},           {0x09, "translateKey8"},
	{0x0A, "translateKey9"},          {0x0B, "translateKey0"},           {0x0C, "translateKeyMINUS"},
	{0x0D, "translateKeyEQUALS"},     {0x0E, "translateKeyBACK"},        {0x0F, "translateKeyTAB"},
	{0x10, "translateKeyQ"},          {0x11, "translateKeyW"},           {0x12, "translateKeyE"},
	{0x13, "translateKeyR"},          {0x14, "translateKeyT"},           {0x15, "translateKeyY"},
	{0x16, "translateKeyU"},          {0x17, "translateKeyI"},           {0x18, "translateKeyO"},
	{0x19, "translateKeyP"},          {0x1A, "translateKeyLBRACKET"},    {0x1B, "translateKeyRBRACKET"},
	{0x1C, "translateKeyRETURN"},     {0x1D, "translateKeyLCONTROL"},    {0x1E, "translateKeyA"},
	{0x1F, "translateKeyS"},          {0x20, "translateKeyD"},           {0x21, "translateKeyF"},
	{0x22, "translateKeyG"},          {0x23, "translateKeyH"},           {0x24, "translateKeyJ"},
	{0x25, "translateKeyK"},          {0x26, "translateKeyL"},           {0x27, "translateKeySEMICOLON"},
	{0x28, "translateKeyAPOSTROPHE"}, {0x29, "translateKeyGRAVE"},       {0x2A, "translateKeyLSHIFT"},
	{0x2B, "translateKeyBACKSLASH"},  {0x2C, "translateKeyZ"},           {0x2D, "translateKeyX"},
	{0x2E, "translateKeyC"},          {0x2F, "translateKeyV"},           {0x30, "translateKeyB"},
	{0x31, "translateKeyN"},          {0x32, "translateKeyM"},           {0x33, "translateKeyCOMMA"},
	{0x34, "translateKeyPERIOD"},     {0x35, "translateKeySLASH"},       {0x36, "translateKeyRSHIFT"},
	{0x37, "translateKeyMULTIPLY"},   {0x38, "translateKeyLMENU"},       {0x39, "translateKeySPACE"},
	{0x3A, "translateKeyCAPITAL"},    {0x3B, "translateKeyF1"},          {0x3C, "translateKeyF2"},
	{0x3D, "translateKeyF3"},         {0x3E, "translateKeyF4"},          {0x3F, "translateKeyF5"},
	{0x40, "translateKeyF6"},         {0x41, "translateKeyF7"},          {0x42, "translateKeyF8"},
	{0x43, "translateKeyF9"},         {0x44, "translateKeyF10"},         {0x45, "translateKeyNUMLOCK"},
	{0x46, "translateKeySCROLL"},     {0x47, "translateKeyNUMPAD7"},     {0x48, "translateKeyNUMPAD8"},
	{0x49, "translateKeyNUMPAD9"},    {0x4A, "translateKeySUBTRACT"},    {0x4B, "translateKeyNUMPAD4"},
	{0x4C, "translateKeyNUMPAD5"},    {0x4D, "translateKeyNUMPAD6"},     {0x4E, "translateKeyADD"},
	{0x4F, "translateKeyNUMPAD1"},    {0x50, "translateKeyNUMPAD2"},     {0x51, "translateKeyNUMPAD3"},
	{0x52, "translateKeyNUMPAD0"},    {0x53, "translateKeyDECIMAL"},     {0x57, "translateKeyF11"},
	{0x58, "translateKeyF12"},        {0x64, "translateKeyF13"},         {0x65, "translateKeyF14"},
	{0x66, "translateKeyF15"},        {0x70, "translateKeyKANA"},        {0x79, "translateKeyCONVERT"},
	{0x7B, "translateKeyNOCONVERT"},  {0x7D, "translateKeyYEN"},         {0x8D, "translateKeyNUMPADEQUALS"},
	{0x90, "translateKeyCIRCUMFLEX"}, {0x91, "translateKeyAT"},          {0x92, "translateKeyCOLON"},
	{0x93, "translateKeyUNDERLINE"},  {0x94, "translateKeyKANJI"},       {0x95, "translateKeySTOP"},
	{0x96, "translateKeyAX"},         {0x97, "translateKeyUNLABELED"},   {0x9C, "translateKeyNUMPADENTER"},
	{0x9D, "translateKeyRCONTROL"},   {0xB3, "translateKeyNUMPADCOMMA"}, {0xB5, "translateKeyDIVIDE"},
	{0xB7, "translateKeySYSRQ"},      {0xB8, "translateKeyRMENU"},       {0xC7, "translateKeyHOME"},
	{0xC8, "translateKeyUP"},         {0xC9, "translateKeyPRIOR"},       {0xCB, "translateKeyLEFT"},
	{0xCD, "translateKeyRIGHT"},      {0xCF, "translateKeyEND"},         {0xD0, "translateKeyDOWN"},
	{0xD1, "translateKeyNEXT"},       {0xD2, "translateKeyINSERT"},      {0xD3, "translateKeyDELETE"},
	{0xDB, "translateKeyLWIN"},       {0xDC, "translateKeyRWIN"},        {0xDD, "translateKeyAPPS"},
};

// The order decides which key is reported when several are held. All six codes also stand in
// ReservedKeys, so a modifier alone counts as reserved.
const i32 ModifierKeys[ModifierKeyCount] = {0x38, 0xB8, 0x1D, 0x9D, 0x2A, 0x36};

// The order does not matter here, and the repeated Alt codes do not change an answer, but they
// count towards ReservedKeyCount.
const i32 ReservedKeys[ReservedKeyCount] = {
	0x0E, // BACK
	0x01, // ESCAPE
	0xB7, // SYSRQ
	0x1C, // RETURN
	0x38, // LMENU
	0xB8, // RMENU
	0x1D, // LCONTROL
	0x9D, // RCONTROL
	0x2A, // LSHIFT
	0x36, // RSHIFT
	0x38, // LMENU
	0xB8, // RMENU
	0xDB, // LWIN
	0xDC, // RWIN
};

// Narrows the range to the first entry whose code is not below the one sought, then checks that it
// is an exact match.
const char* GetKeyNameText(i32 code)
{
	i32 low = 0;
	i32 high = KeyNameCount;
	while (low < high)
	{
		const i32 middle = low + (high - low) / 2;
		if (KeyNames[middle].code < code)
		{
			low = middle + 1;
		}
		else
		{
			high = middle;
		}
	}
	// Code 0x54 falls in a gap and lands on 0x57, so the comparison answers null. Code 0xFF ends
	// with low at 120, one past the table, so the bound has to be tested before the entry is read.
	return low < KeyNameCount && KeyNames[low].code == code ? KeyNames[low].name : nullptr;
}

i32 IsReservedKey(i32 code)
{
	for (i32 reserved : ReservedKeys)
	{
		if (reserved == code)
		{
			return 1;
		}
	}
	return 0;
}

// While this is null, every key reads as up. Otherwise it must point to at least 256 bytes, one
// for each key code.
const u8* ShortcutKeyState = nullptr;

i32 IsShortcutKeyDown(i32 code)
{
	// The pointer and range tests come before the indexing, so a code such as -1 or 256 answers 0
	// without touching the array.
	return ShortcutKeyState && code >= 0 && code < 256 && (ShortcutKeyState[code] & 0x80) ? 1 : 0;
}

// With left Ctrl and left Shift both held this returns 0x1D, because Ctrl stands before Shift in
// the list. The result 0 cannot be mistaken for a key, as no modifier has that code.
i32 GetPressedModifierKey()
{
	for (i32 key : ModifierKeys)
	{
		if (IsShortcutKeyDown(key))
		{
			return key;
		}
	}
	return 0;
}
