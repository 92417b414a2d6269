/** @file
 * The script assembler: a small text form of a compiled script, assembled with the script toolchain's x86 encoder
 * into a script image (and from there into an `.eco` body). A test and data tool, not part of the game.
 *
 * The text form, one statement per line; ';' starts a comment; numbers are decimal or 0x hexadecimal, optionally
 * negative.
 *
 *     name "Sample unit script"        header name of the .eco file
 *     guid 7c41d2b9-3e58-4a6f-0000-000000000001   header GUID (required for .eco files)
 *     kind 2                           header value: the script's kind code
 *     variables 16                     bytes of the variable block (default 8)
 *     state idle                       appends a state whose function is the code label idle
 *     function 7 onMove row moveRow    function row 7 (rows in between stay empty), with its command row at the data
 *                                      label moveRow (the "row" part is optional)
 *     event 3 onHit                    event 3's handler
 *     data                             the following lines fill the data block
 *     code                             the following lines are code
 *
 * In the data block: "label:" names the current data offset; "word v, v ..." appends 32-bit words, "byte v ..."
 * bytes, "text "..."" a zero-terminated text, "key "..."" a key string (a 4-byte 0 word and the zero-terminated
 * text: the label before it is the key's offset), "align n" pads with zeros. A word may be "@label", a data offset.
 *
 * In the code: "label:" names the current code offset; "host Name" calls a host function by name (the first entry of
 * that name; "Name#k" the k-th, counting from 0; or a number, the index); any other line is an instruction: the
 * encoder's instruction id (CodeIds.h, such as 0x1900 for PUSH) and up to three operands separated by commas:
 *   - registers: eax ... edi, ax ... di, al ... bh, mm0 ... mm7;
 *   - immediates: a number (shortest form; PUSH takes 8 or 32 bits, never its 16-bit form), "imm32 n" (always
 *     32 bits), "@label" or "@label+n" (a data offset,
 *     with a data fixup, so that it holds the data block's address once relocated);
 *   - memory: "[ebp+8]", "dword [eax+ecx*4-4]", "byte [@label]", "wide [esp+4]" (32-bit displacement); the
 *     width prefix byte, word, dword or qword defaults to dword;
 *   - a code label: the target of a relative jump, call or loop (the displacement is computed).
 * Jumps, calls and loops to labels take their 32-bit forms, except LOOPcc and JECXZ, which have only short forms.
 *
 * The result must pass the loader's checks (ScriptImage.h: CheckScriptImage).
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

#include <string>
#include <vector>

class CScriptImage;

/** The header fields of an assembled `.eco` file. */
struct SScriptAsmHeader
{
	std::string name;
	u32 kind = 0;
	bool hasGuid = false;
	GUID guid = {};
};

/**
 * Assembles @p text into the empty @p image and @p header. Answers true; on failure false, with @p error set to
 * "line N: what is wrong".
 */
[[nodiscard]] bool AssembleScript(const std::string& text, CScriptImage& image, SScriptAsmHeader& header,
								  std::string& error);

/** The `.eco` body of @p image (WriteEcoFile). */
std::vector<u8> EncodeScriptBody(const CScriptImage& image);

/** Writes a whole `.eco` file: the tagged header (GUID, name, kind) and the body; true on success. */
[[nodiscard]] bool WriteScriptFile(const std::string& path, const CScriptImage& image, const SScriptAsmHeader& header);
