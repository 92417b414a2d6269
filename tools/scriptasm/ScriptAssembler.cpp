/*
 * Assembles script text into a CScriptImage and writes images out as .eco files. The work takes
 * two passes: each line is parsed as it is read, and each instruction is encoded once with its
 * symbols at 0 to learn its size, which fixes the offsets of the code labels. Finish then resolves
 * the labels, encodes again with the real values, records the fixups and fills the image, so
 * labels may be used before they are defined. The first failure stops the work and is reported
 * with its line. EncodeScriptBody and WriteScriptFile work on a finished image and do not need the
 * assembler.
 */
#include "scriptasm/ScriptAssembler.h"

#include "base/FileStream.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptImage.h"
#include "script/encoder/CodeEmitter.h"
#include "scriptapi/ScriptHostEntries.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
// Ties a register's spelling to the encoder's number for it. No number may be 0, which
// RegisterNumber returns for text that is no register.
struct SRegisterName
{
	const char* name;
	i32 number;
};

constexpr SRegisterName RegisterNames[] = {
	{"eax", eRegEax}, {"ecx", eRegEcx}, {"edx", eRegEdx}, {"ebx", eRegEbx}, {"esp", eRegEsp}, {"ebp", eRegEbp},
	{"esi", eRegEsi}, {"edi", eRegEdi}, {"ax", eRegAx},   {"cx", eRegCx},   {"dx", eRegDx},   {"bx", eRegBx},
	{"sp", eRegSp},   {"bp", eRegBp},   {"si", eRegSi},   {"di", eRegDi},   {"al", eRegAl},   {"cl", eRegCl},
	{"dl", eRegDl},   {"bl", eRegBl},   {"ah", eRegAh},   {"ch", eRegCh},   {"dh", eRegDh},   {"bh", eRegBh},
	{"mm0", eRegMm0}, {"mm1", eRegMm1}, {"mm2", eRegMm2}, {"mm3", eRegMm3}, {"mm4", eRegMm4}, {"mm5", eRegMm5},
	{"mm6", eRegMm6}, {"mm7", eRegMm7},
};

/** What a symbolic operand refers to. */
enum ESymbol
{
	eSymbolNone,
	/** A code label: the operand is a relative displacement to it. */
	eSymbolCode,
	/** A data label: the operand is its data offset (+ addend), with a data fixup. */
	eSymbolData,
};

// The form of the operand is settled in the first pass; a label and its addend wait for Finish,
// which writes the value.
struct SOperand
{
	CCodeOperand operand = {};
	ESymbol symbol = eSymbolNone;
	std::string label;
	i32 addend = 0;
};

/** One code statement, kept for the second pass. */
struct SInstruction
{
	i32 line = 0;
	// The part above the low byte (id >> 8) is the group by which Operand decides whether a label
	// is allowed.
	i32 id = 0;
	std::vector<SOperand> operands;
	/** Host calls: the index; -1 for instructions. */
	i32 hostIndex = -1;
	// Place and length from the first pass. The second pass must give the same length, or the code
	// labels behind the instruction would be off.
	u32 offset = 0;
	u32 size = 0;
};

// A data word that names a label. Its four bytes are stored as 0 and patched in Finish, when the
// data labels are known; no data fixup is recorded for it.
struct SPendingWord
{
	i32 line;
	u32 offset;
	std::string label;
	i32 addend;
};

// A state, function or event line, kept until Finish so that its label may come later in the text.
// States leave index at 0 and take their table place from their order; rowLabel is empty where no
// row is given.
struct SEntryRef
{
	i32 line;
	i32 index;
	std::string label;
	std::string rowLabel;
};

// Text of blanks only gives an empty string. The casts to unsigned char are needed because the
// ctype functions are undefined for negative char values.
std::string Trim(const std::string& s)
{
	size_t b = 0;
	size_t e = s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
	{
		b++;
	}
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
	{
		e--;
	}
	return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
	for (char& c : s)
	{
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	}
	return s;
}

// A digit cannot come first, so a number such as 0x10 is never taken for a label.
bool IsIdentifier(const std::string& s)
{
	if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_' || s[0] == '.'))
	{
		return false;
	}
	for (char c : s)
	{
		if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'))
		{
			return false;
		}
	}
	return true;
}

/** Removes a ';' comment outside double quotes. */
std::string StripComment(const std::string& line)
{
	bool quoted = false;
	for (size_t i = 0; i < line.size(); i++)
	{
		if (line[i] == '\\' && quoted)
		{
			// Steps over the escaped character, so that \" does not end the quoted text and a ';'
			// behind it is kept.
			i++;
		}
		else if (line[i] == '"')
		{
			quoted = !quoted;
		}
		else if (line[i] == ';' && !quoted)
		{
			return line.substr(0, i);
		}
	}
	return line;
}

/** Splits at commas outside brackets and quotes. */
std::vector<std::string> SplitOperands(const std::string& s)
{
	std::vector<std::string> parts;
	std::string current;
	i32 depth = 0;
	for (char c : s)
	{
		if (c == '[')
		{
			depth++;
		}
		else if (c == ']')
		{
			depth--;
		}
		if (c == ',' && depth == 0)
		{
			parts.push_back(Trim(current));
			current.clear();
		}
		else
		{
			current += c;
		}
	}
	// Empty text gives no parts, but a comma calls for another operand: "1," gives "1" and an
	// empty part, which the callers reject.
	if (!Trim(current).empty() || !parts.empty())
	{
		parts.push_back(Trim(current));
	}
	return parts;
}

// Holds the state of one assembly. Nothing is reset, so an object serves for one Run.
class CAssembler
{
public:
	CAssembler(CScriptImage& image, SScriptAsmHeader& header) : image(image), header(header) {}

	bool Run(const std::string& text, std::string& error)
	{
		size_t start = 0;
		i32 lineNumber = 0;
		// With <=, empty text and the end behind a last newline count as an empty statement. A
		// failure also ends the loop.
		while (start <= text.size() && ok)
		{
			size_t end = text.find('\n', start);
			if (end == std::string::npos)
			{
				end = text.size();
			}
			lineNumber++;
			line = lineNumber;
			Statement(Trim(StripComment(text.substr(start, end - start))));
			start = end + 1;
		}
		if (ok)
		{
			Finish();
		}
		// Finish sets line back to the source line of whatever it resolves, so errors of the
		// second pass name the right place too.
		if (!ok)
		{
			error = "line " + std::to_string(line) + ": " + message;
		}
		return ok;
	}

private:
	// Keeps the first message only, so a caller may add a general one after a precise one, as "bad
	// byte" after a failed Number. Returns false so that bool methods can return the call itself.
	bool Fail(const std::string& what)
	{
		if (ok)
		{
			ok = false;
			message = what;
		}
		return false;
	}

	// Base 0 takes 0x as hexadecimal and a leading 0 as octal, so "010" is 8. The range covers
	// signed and unsigned 32-bit spellings: callers cast to 32 bits, where -1 and 0xFFFFFFFF
	// become the same.
	bool Number(const std::string& s, i64& value)
	{
		if (s.empty())
		{
			return Fail("number expected");
		}
		// strtoll sets errno on overflow but does not clear it on success, so an old value would
		// look like a failure.
		errno = 0;
		char* end = nullptr;
		value = std::strtoll(s.c_str(), &end, 0);
		if (errno || !end || *end || value < -0x80000000ll || value > 0xFFFFFFFFll)
		{
			return Fail("bad number '" + s + "'");
		}
		return true;
	}

	bool Text(const std::string& s, std::string& out)
	{
		if (s.size() < 2 || s.front() != '"' || s.back() != '"')
		{
			return Fail("quoted text expected");
		}
		out.clear();
		for (size_t i = 1; i + 1 < s.size(); i++)
		{
			char c = s[i];
			// \n and \t are translated and another escaped character stands for itself. The bound
			// keeps the closing quote out: a backslash right before it stays a backslash.
			if (c == '\\' && i + 2 < s.size())
			{
				c = s[++i];
				c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
			}
			out += c;
		}
		return true;
	}

	// Handles one trimmed line without its comment. The directives are tried first, in either
	// section; what is left goes to the current section's parser. Keywords ignore case, labels do
	// not.
	void Statement(std::string s)
	{
		if (s.empty())
		{
			return;
		}
		// "label:" possibly followed by a statement.
		const size_t colon = s.find(':');
		// Only an identifier before the first colon makes a label, so a colon inside quoted text
		// does no harm. The recursion allows several labels on one line, as in "a: b: align 4".
		if (colon != std::string::npos && IsIdentifier(Trim(s.substr(0, colon))))
		{
			Label(Trim(s.substr(0, colon)));
			Statement(Trim(s.substr(colon + 1)));
			return;
		}
		const size_t space = s.find_first_of(" \t");
		const std::string word = Lower(s.substr(0, space));
		const std::string rest = space == std::string::npos ? "" : Trim(s.substr(space));
		i64 value = 0;
		if (word == "name")
		{
			Text(rest, header.name);
		}
		else if (word == "guid")
		{
			header.hasGuid = TextToGuid(header.guid, rest.c_str()) != 0;
			if (!header.hasGuid)
			{
				Fail("bad GUID");
			}
		}
		else if (word == "kind")
		{
			if (Number(rest, value))
			{
				header.kind = static_cast<u32>(value);
			}
		}
		else if (word == "variables")
		{
			if (Number(rest, value))
			{
				image.variableSize = static_cast<u32>(value);
			}
		}
		else if (word == "data" && rest.empty())
		{
			inCode = false;
		}
		else if (word == "code" && rest.empty())
		{
			inCode = true;
		}
		else if (word == "state")
		{
			if (!IsIdentifier(rest))
			{
				Fail("state label expected");
				return;
			}
			states.push_back({line, 0, rest, ""});
		}
		else if (word == "function" || word == "event")
		{
			EntryDirective(word == "function", rest);
		}
		else if (inCode)
		{
			CodeStatement(word, rest);
		}
		else
		{
			DataStatement(word, rest);
		}
	}

	// Splits at blanks and skips the empty tokens that runs of blanks give. Only functions may
	// have the "row datalabel" part.
	void EntryDirective(bool function, const std::string& rest)
	{
		std::vector<std::string> tokens;
		size_t p = 0;
		while (p < rest.size())
		{
			const size_t q = rest.find_first_of(" \t", p);
			const std::string token = rest.substr(p, q == std::string::npos ? std::string::npos : q - p);
			if (!token.empty())
			{
				tokens.push_back(token);
			}
			if (q == std::string::npos)
			{
				break;
			}
			p = q + 1;
		}
		i64 index = 0;
		const bool shapeOk =
			function ? (tokens.size() == 2 || (tokens.size() == 4 && Lower(tokens[2]) == "row")) : tokens.size() == 2;
		if (!shapeOk)
		{
			Fail(function ? "function N label [row datalabel] expected" : "event N label expected");
			return;
		}
		// The limit also bounds the tables, since Entries grows them to the highest row number
		// plus one.
		if (!Number(tokens[0], index) || index < 0 || index > 4096)
		{
			Fail("bad row number");
			return;
		}
		SEntryRef ref = {line, static_cast<i32>(index), tokens[1], tokens.size() == 4 ? tokens[3] : ""};
		(function ? functions : events).push_back(ref);
	}

	void Label(const std::string& name)
	{
		std::map<std::string, u32>& labels = inCode ? codeLabels : dataLabels;
		// Code and data labels have maps of their own, but a name may be used in only one of them,
		// once.
		if (codeLabels.count(name) || dataLabels.count(name))
		{
			Fail("label '" + name + "' defined twice");
			return;
		}
		// The label marks where the next item starts. In "x: align 4" with 5 data bytes so far, x
		// is 5 and the padding to 8 comes after it.
		labels[name] = inCode ? codeSize : static_cast<u32>(dataBytes.size());
	}

	void DataStatement(const std::string& word, const std::string& rest)
	{
		if (word == "word")
		{
			for (const std::string& item : SplitOperands(rest))
			{
				u32 value = 0;
				if (!item.empty() && item[0] == '@')
				{
					std::string label;
					i32 addend = 0;
					if (!SymbolAddend(item.substr(1), label, addend))
					{
						return;
					}
					// The offset is taken before the loop below appends the four zero bytes that
					// Finish will overwrite.
					pendingWords.push_back({line, static_cast<u32>(dataBytes.size()), label, addend});
				}
				else
				{
					i64 number = 0;
					if (!Number(item, number))
					{
						return;
					}
					value = static_cast<u32>(number);
				}
				// Low byte first: 0x12345678 is stored as 78 56 34 12.
				for (i32 b = 0; b < 4; b++)
				{
					dataBytes.push_back(static_cast<u8>(value >> (8 * b)));
				}
			}
		}
		else if (word == "byte")
		{
			for (const std::string& item : SplitOperands(rest))
			{
				i64 number = 0;
				// Signed and unsigned spellings both pass: -1 and 255 store the same byte.
				if (!Number(item, number) || number < -128 || number > 255)
				{
					Fail("bad byte");
					return;
				}
				dataBytes.push_back(static_cast<u8>(number));
			}
		}
		else if (word == "text" || word == "key")
		{
			std::string text;
			if (!Text(rest, text))
			{
				return;
			}
			// A key is a text with four zero bytes in front: key "ab" takes 4 + 2 + 1 = 7 bytes,
			// and a label before it marks the zeros.
			if (word == "key")
			{
				dataBytes.insert(dataBytes.end(), 4, 0);
			}
			dataBytes.insert(dataBytes.end(), text.begin(), text.end());
			dataBytes.push_back(0);
		}
		else if (word == "align")
		{
			i64 n = 0;
			if (!Number(rest, n) || n <= 0 || n > 4096)
			{
				Fail("bad alignment");
				return;
			}
			// The alignment need not be a power of two; it counts from the start of the data.
			while (dataBytes.size() % static_cast<size_t>(n))
			{
				dataBytes.push_back(0);
			}
		}
		else
		{
			Fail("unknown data statement '" + word + "'");
		}
	}

	// Splits "table+8" into label "table" and addend 8; without a sign the addend is 0. The first
	// sign ends the label, as identifiers cannot contain one.
	bool SymbolAddend(const std::string& s, std::string& label, i32& addend)
	{
		const size_t sign = s.find_first_of("+-");
		label = Trim(s.substr(0, sign));
		addend = 0;
		if (!IsIdentifier(label))
		{
			return Fail("label expected after '@'");
		}
		if (sign != std::string::npos)
		{
			i64 value = 0;
			if (!Number(Trim(s.substr(sign + 1)), value))
			{
				return false;
			}
			addend = static_cast<i32>(s[sign] == '-' ? -value : value);
		}
		return true;
	}

	// Returns 0 for text that is no register; callers use that as their test.
	static i32 RegisterNumber(const std::string& name)
	{
		const std::string lower = Lower(name);
		for (const SRegisterName& reg : RegisterNames)
		{
			if (lower == reg.name)
			{
				return reg.number;
			}
		}
		return 0;
	}

	// Parses size prefixes, then the terms in brackets. "byte [ebx+ecx*4-8]" gives width 1, base
	// ebx, index ecx, scale 4 and displacement -8. Without a size prefix the width is 4.
	bool Memory(std::string s, SOperand& out)
	{
		i32 width = 4;
		bool wide = false;
		for (;;)
		{
			// At the '[' the prefix is empty, which ends the loop; so "byte[eax]" works without a
			// blank. The text must be trimmed, as the prefix is cut off from position 0.
			const size_t space = s.find_first_of(" \t[");
			const std::string prefix = Lower(Trim(s.substr(0, space)));
			if (prefix.empty())
			{
				break;
			}
			if (prefix == "byte")
			{
				width = 1;
			}
			else if (prefix == "word")
			{
				width = 2;
			}
			else if (prefix == "dword")
			{
				width = 4;
			}
			else if (prefix == "qword")
			{
				width = 8;
			}
			else if (prefix == "wide")
			{
				wide = true;
			}
			else
			{
				return Fail("unknown memory prefix '" + prefix + "'");
			}
			s = Trim(s.substr(prefix.size()));
		}
		if (s.size() < 2 || s.front() != '[' || s.back() != ']')
		{
			return Fail("memory operand expected");
		}
		const std::string inside = s.substr(1, s.size() - 2);
		i32 base = 0;
		i32 index = 0;
		i32 scale = 1;
		i64 displacement = 0;
		size_t p = 0;
		while (p < inside.size())
		{
			char sign = '+';
			while (p < inside.size() &&
				   (inside[p] == '+' || inside[p] == '-' || std::isspace((unsigned char)inside[p])))
			{
				if (inside[p] == '-')
				{
					// Each minus flips the sign, so "- -8" adds 8.
					sign = sign == '-' ? '+' : '-';
				}
				p++;
			}
			size_t q = p;
			while (q < inside.size() && inside[q] != '+' && inside[q] != '-')
			{
				q++;
			}
			const std::string term = Trim(inside.substr(p, q - p));
			p = q;
			if (term.empty())
			{
				continue;
			}
			const size_t star = term.find('*');
			const i32 reg = RegisterNumber(Trim(term.substr(0, star)));
			if (reg)
			{
				if (sign == '-')
				{
					return Fail("registers cannot be subtracted");
				}
				// A scaled register is always the index. Unscaled ones fill base first and then
				// index, with scale 1.
				if (star != std::string::npos)
				{
					i64 factor = 0;
					if (index || !Number(Trim(term.substr(star + 1)), factor))
					{
						return Fail("bad index");
					}
					index = reg;
					scale = static_cast<i32>(factor);
				}
				else if (!base)
				{
					base = reg;
				}
				else if (!index)
				{
					index = reg;
				}
				else
				{
					return Fail("too many registers");
				}
			}
			else if (term[0] == '@')
			{
				// An operand has room for one label and one fixup, and a label's offset can only
				// be added.
				if (out.symbol != eSymbolNone || sign == '-')
				{
					return Fail("one added data label per operand");
				}
				std::string label;
				i32 addend = 0;
				if (!SymbolAddend(term.substr(1), label, addend))
				{
					return false;
				}
				out.symbol = eSymbolData;
				out.label = label;
				out.addend = addend;
				// The label's offset is not known yet, and its fixup needs a 32-bit field, so the
				// short displacement form is ruled out.
				wide = true;
			}
			else
			{
				i64 value = 0;
				if (!Number(term, value))
				{
					return false;
				}
				displacement += sign == '-' ? -value : value;
			}
		}
		// Terms are split at signs, so in "[@table+8]" the 8 arrives as displacement, not through
		// SymbolAddend. It joins the addend here, and Finish adds the label's offset.
		out.addend += static_cast<i32>(displacement);
		if (out.symbol == eSymbolData && !base && !index)
		{
			// An absolute operand always has a 32-bit displacement.
			out.operand = CCodeOperand::Absolute(width, 0);
		}
		else if (wide)
		{
			out.operand = CCodeOperand::WideMemory(width, base, index, scale, 0);
		}
		else
		{
			out.operand =
				base || index ? CCodeOperand::Memory(width, base, index, scale, 0) : CCodeOperand::Absolute(width, 0);
		}
		// Without a symbol the sum is final; with one, the value stays 0 until Finish.
		if (out.symbol == eSymbolNone)
		{
			out.operand.value = out.addend;
		}
		return true;
	}

	// The order of the tests matters: a register name is taken as the register even where a label
	// of that name exists, and brackets are looked for before '@', as they may contain one.
	bool Operand(const std::string& s, i32 group, SOperand& out)
	{
		if (s.empty())
		{
			return Fail("empty operand");
		}
		if (const i32 reg = RegisterNumber(s))
		{
			out.operand = CCodeOperand::Register(reg);
			return true;
		}
		if (s.find('[') != std::string::npos)
		{
			return Memory(s, out);
		}
		const std::string lower = Lower(s);
		// "imm32 5" asks for the 32-bit form even where the value would fit a shorter one.
		if (lower.rfind("imm32", 0) == 0 && lower.size() > 5 && std::isspace(static_cast<unsigned char>(lower[5])))
		{
			i64 value = 0;
			if (!Number(Trim(s.substr(5)), value))
			{
				return false;
			}
			out.operand = CCodeOperand::WideImmediate(static_cast<i32>(value));
			return true;
		}
		if (s[0] == '@')
		{
			out.symbol = eSymbolData;
			// A data address needs the wide form, because FieldOffset looks for a 4-byte field.
			out.operand = CCodeOperand::WideImmediate(0);
			return SymbolAddend(s.substr(1), out.label, out.addend);
		}
		if (IsIdentifier(s))
		{
			// Groups 0x12 and 0x15 get the short form, which Finish holds to -128..127; the other
			// three always get the 32-bit form. Since distance does not choose the form, the size
			// is known before the target is.
			const bool shortOnly = group == 0x12 || group == 0x15;
			if (!(group == 0x11 || group == 0x12 || group == 0x13 || group == 0x14 || group == 0x15))
			{
				return Fail("a code label is only a jump, call or loop target");
			}
			out.symbol = eSymbolCode;
			out.label = s;
			out.operand = shortOnly ? CCodeOperand::Immediate(0) : CCodeOperand::WideImmediate(0);
			return true;
		}
		i64 value = 0;
		if (!Number(s, value))
		{
			return false;
		}
		out.operand = CCodeOperand::Immediate(static_cast<i32>(value));
		// PUSH has a 16-bit immediate form that pushes two bytes; 32-bit code wants the 32-bit form.
		if (group == (eInsPush >> 8) && !out.operand.IsImm8())
		{
			out.operand = CCodeOperand::WideImmediate(static_cast<i32>(value));
		}
		return true;
	}

	// Instructions are written as the encoder's numeric id and up to three operands; "host" writes
	// a call whose target is left to a host fixup.
	void CodeStatement(const std::string& word, const std::string& rest)
	{
		SInstruction ins;
		ins.line = line;
		if (word == "host")
		{
			ins.hostIndex = HostIndex(rest);
			if (ins.hostIndex < 0)
			{
				return;
			}
			ins.id = eInsCall;
			SOperand target;
			target.operand = CCodeOperand::WideImmediate(0);
			ins.operands.push_back(target);
		}
		else
		{
			i64 id = 0;
			if (!Number(word, id))
			{
				return;
			}
			ins.id = static_cast<i32>(id);
			const std::vector<std::string> parts = SplitOperands(rest);
			// Encode copies the operands into an array of three, so more must not get past this
			// point.
			if (parts.size() > 3)
			{
				Fail("at most three operands");
				return;
			}
			for (const std::string& part : parts)
			{
				SOperand operand;
				if (!Operand(part, ins.id >> 8, operand))
				{
					return;
				}
				ins.operands.push_back(operand);
			}
		}
		// First pass: the size, with every symbol at 0 (the forms do not depend on it).
		CCodeEmitter scratch;
		ins.size = static_cast<u32>(Encode(scratch, ins));
		// A size of 0 is how the encoder reports a form that it cannot encode.
		if (!ins.size)
		{
			Fail("the encoder cannot encode this instruction");
			return;
		}
		ins.offset = codeSize;
		codeSize += ins.size;
		code.push_back(ins);
	}

	// Takes an index, a name, or name#n for entries that share a name, counted from 0: "name#1" is
	// the second one. Returns -1 after it has reported the failure.
	i32 HostIndex(const std::string& s)
	{
		if (s.empty())
		{
			Fail("host function expected");
			return -1;
		}
		if (std::isdigit(static_cast<unsigned char>(s[0])))
		{
			i64 value = 0;
			if (!Number(s, value) || value >= ScriptHostFunctionCount)
			{
				Fail("bad host index");
				return -1;
			}
			return static_cast<i32>(value);
		}
		const size_t hash = s.find('#');
		const std::string name = s.substr(0, hash);
		i64 occurrence = 0;
		if (hash != std::string::npos && !Number(s.substr(hash + 1), occurrence))
		{
			return -1;
		}
		for (i32 i = 0; i < ScriptHostFunctionCount; i++)
		{
			// The count goes down only at entries whose name matches, as && skips the right side
			// otherwise.
			if (name == GetScriptHostEntries()[i].name && occurrence-- == 0)
			{
				return i;
			}
		}
		Fail("no host function '" + s + "'");
		return -1;
	}

	// Appends to the emitter and returns the size of this one instruction, so Finish can gather
	// all the code in a single emitter.
	static int Encode(CCodeEmitter& emitter, const SInstruction& ins)
	{
		CCodeOperand operands[3];
		for (size_t i = 0; i < ins.operands.size(); i++)
		{
			operands[i] = ins.operands[i].operand;
		}
		return emitter.Encode(ins.id, operands, static_cast<i32>(ins.operands.size()));
	}

	/** The byte offset in the instruction of the 4-byte field that holds operand @p n's value. */
	static i32 FieldOffset(SInstruction ins, size_t n)
	{
		CCodeEmitter first;
		CCodeEmitter second;
		// The two test values differ in each of their four bytes, so the first byte that differs
		// between the encodings is where the field starts. With one opcode byte before the field,
		// that is offset 1. The instruction is a copy, so the caller's value is untouched.
		ins.operands[n].operand.value = 0x01020304;
		const int size = Encode(first, ins);
		ins.operands[n].operand.value = 0x0A0B0C0D;
		if (Encode(second, ins) != size)
		{
			return -1;
		}
		for (i32 i = 0; i + 4 <= size; i++)
		{
			if (first.GetBytes()[i] != second.GetBytes()[i])
			{
				return i;
			}
		}
		return -1;
	}

	// Each caller passes the map of the section it needs, so a data label used as a jump target is
	// reported as unknown.
	bool Resolve(const std::map<std::string, u32>& labels, const std::string& name, u32& value)
	{
		const auto found = labels.find(name);
		if (found == labels.end())
		{
			return Fail("unknown label '" + name + "'");
		}
		value = found->second;
		return true;
	}

	// Runs once, after the last line, when the labels and the code size are final. The fixups and
	// pending words have to be complete before Fill copies them into the image.
	void Finish()
	{
		// Second pass: symbols resolved, fixups recorded.
		CCodeEmitter emitter;
		for (SInstruction& ins : code)
		{
			line = ins.line;
			for (size_t n = 0; n < ins.operands.size(); n++)
			{
				SOperand& operand = ins.operands[n];
				u32 target = 0;
				if (operand.symbol == eSymbolCode)
				{
					if (!Resolve(codeLabels, operand.label, target))
					{
						return;
					}
					// Relative to the end of the instruction: a 5-byte jump at offset 10 to a
					// label at 3 gets 3 - 15 = -12.
					const i64 displacement = static_cast<i64>(target) - (ins.offset + ins.size);
					// Only the short form has the narrow range: a 2-byte jump at offset 100
					// reaches at most offset 102 + 127 = 229.
					if (!operand.operand.IsImm32() ||
						(operand.operand.kind == OperandImmediate && (displacement < -128 || displacement > 127)))
					{
						Fail("jump target out of reach");
						return;
					}
					operand.operand.value = static_cast<i32>(displacement);
				}
				else if (operand.symbol == eSymbolData)
				{
					if (!Resolve(dataLabels, operand.label, target))
					{
						return;
					}
					const i32 field = FieldOffset(ins, n);
					if (field < 0)
					{
						Fail("no 32-bit field for the data address");
						return;
					}
					// The fixup is the position in the code of the field that holds the data
					// offset, not the data offset itself.
					dataFixups.push_back(ins.offset + static_cast<u32>(field));
					operand.operand.value = static_cast<i32>(target) + operand.addend;
				}
			}
			// The label offsets come from the first-pass sizes; a different size here would shift
			// the code behind it away from them.
			if (Encode(emitter, ins) != static_cast<int>(ins.size))
			{
				Fail("instruction changed size");
				return;
			}
			if (ins.hostIndex >= 0)
			{
				// The call's 4-byte target follows its single opcode byte, hence + 1.
				hostFixups.push_back({ins.offset + 1, static_cast<u32>(ins.hostIndex)});
			}
		}
		for (const SPendingWord& pending : pendingWords)
		{
			line = pending.line;
			u32 target = 0;
			if (!Resolve(dataLabels, pending.label, target))
			{
				return;
			}
			// Unsigned wrap-around makes negative addends work: offset 16 with addend -4 gives 12.
			const u32 value = target + static_cast<u32>(pending.addend);
			// memcpy, because bytes or text before the word may leave it unaligned.
			std::memcpy(dataBytes.data() + pending.offset, &value, 4);
		}

		Fill(image.code, emitter.GetBytes(), emitter.GetSize());
		Fill(image.data, dataBytes.data(), static_cast<i32>(dataBytes.size()));
		Fill(image.dataFixups, dataFixups.data(), static_cast<i32>(dataFixups.size()));
		Fill(image.hostCallFixups, hostFixups.data(), static_cast<i32>(hostFixups.size()));
		std::vector<u32> stateOffsets;
		for (const SEntryRef& state : states)
		{
			line = state.line;
			u32 target = 0;
			if (!Resolve(codeLabels, state.label, target))
			{
				return;
			}
			stateOffsets.push_back(target);
		}
		Fill(image.stateTable, stateOffsets.data(), static_cast<i32>(stateOffsets.size()));
		if (!Entries(functions, true) || !Entries(events, false))
		{
			return;
		}
		// A script without a variables line, or with 0, gets the smallest block.
		if (image.variableSize == 0)
		{
			image.variableSize = MinScriptVariableSize;
		}
		line = 0;
		if (!CheckScriptImage(image))
		{
			Fail("the script fails the loader's checks (variable block, offsets, host indexes, command rows)");
		}
	}

	// Puts code offsets into the function or event table at the row numbers given in the text. If
	// a number is given twice, the later line's code offset stays.
	bool Entries(const std::vector<SEntryRef>& refs, bool function)
	{
		for (const SEntryRef& ref : refs)
		{
			line = ref.line;
			u32 target = 0;
			if (!Resolve(codeLabels, ref.label, target))
			{
				return false;
			}
			// The first instruction therefore cannot be an entry; some code has to come before it.
			if (target == 0)
			{
				return Fail("an entry at code offset 0 would read as absent");
			}
			if (function)
			{
				// Tables grow as needed, since rows may come in any order: row 3 in an empty table
				// makes it 4 long.
				if (image.functionTable.count <= ref.index)
				{
					image.functionTable.SetSize(ref.index + 1, -1, 1);
				}
				image.functionTable[ref.index].code = target;
				if (!ref.rowLabel.empty() &&
					!Resolve(dataLabels, ref.rowLabel, image.functionTable[ref.index].commandRow))
				{
					return false;
				}
			}
			else
			{
				if (image.eventTable.count <= ref.index)
				{
					image.eventTable.SetSize(ref.index + 1, -1, 1);
				}
				image.eventTable[ref.index] = target;
			}
		}
		return true;
	}

	// Copies raw bytes, so T must be a plain type without pointers that it owns.
	template <class T>
	static void Fill(CDynArray<T>& array, const T* items, i32 count)
	{
		array.SetSize(count, -1, 1);
		// An empty vector may give a null pointer, which memcpy must not get.
		if (count > 0)
		{
			std::memcpy(array.items, items, sizeof(T) * static_cast<size_t>(count));
		}
	}

	CScriptImage& image;
	SScriptAsmHeader& header;
	// Turns false at the first failure and never back; Run and its callees stop on it.
	bool ok = true;
	std::string message;
	i32 line = 0;
	// Text starts in the code section, so a script without data needs no "code" line.
	bool inCode = true;
	// Sum of the first-pass sizes: the offset of the next instruction and of a code label defined
	// now.
	u32 codeSize = 0;
	std::vector<u8> dataBytes;
	std::vector<SInstruction> code;
	std::vector<SPendingWord> pendingWords;
	std::vector<SEntryRef> states;
	std::vector<SEntryRef> functions;
	std::vector<SEntryRef> events;
	std::vector<u32> dataFixups;
	std::vector<CHostCallFixup> hostFixups;
	std::map<std::string, u32> codeLabels;
	std::map<std::string, u32> dataLabels;
};
} // namespace

// Image and header are filled in place, and header lines take effect as they are read, so after a
// false result both may be partly filled; use them only after true.
bool AssembleScript(const std::string& text, CScriptImage& image, SScriptAsmHeader& header, std::string& error)
{
	CAssembler assembler(image, header);
	return assembler.Run(text, error);
}

// Serialises the image without the file header. If the stream gives no buffer, the result is
// empty.
std::vector<u8> EncodeScriptBody(const CScriptImage& image)
{
	u8* buffer = nullptr;
	u32 size = 0;
	std::vector<u8> body;
	{
		// The stream reports its memory through these two variables. They are read only after
		// Close and the end of the block, and the buffer is then freed here.
		CMemoryStream stream(&buffer, &size, CStream::eModeWrite);
		WriteEcoFile(image, stream);
		stream.Close();
	}
	if (buffer)
	{
		body.assign(buffer, buffer + size);
		FreeMemory(buffer);
	}
	return body;
}

// Writes the header, then the body. A missing GUID is passed as null.
bool WriteScriptFile(const std::string& path, const CScriptImage& image, const SScriptAsmHeader& header)
{
	CFileStream file;
	if (!file.Open(path.c_str(), CStream::eModeWrite))
	{
		return false;
	}
	file.WriteHeader(header.hasGuid ? &header.guid : nullptr, header.name.c_str(), header.kind, 0);
	const std::vector<u8> body = EncodeScriptBody(image);
	file.Write(body.data(), static_cast<u32>(body.size()));
	// The status is taken before Close, and Close comes first in the return so that it runs even
	// after a failed write; both must succeed.
	const bool good = file.status == CStream::eStatusGood;
	return file.Close() && good;
}
