#include "ModuleObject.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::uint32_t kShtProgbits = 1, kShtSymtab = 2, kShtStrtab = 3, kShtRela = 4,
                        kShtNobits = 8;
constexpr std::uint32_t kShfWrite = 1, kShfAlloc = 2, kShfExec = 4, kShfInfoLink = 0x40;
constexpr std::uint8_t kSttNotype = 0, kSttFunc = 2, kSttSection = 3;
constexpr std::uint8_t kStbLocal = 0, kStbGlobal = 1;
constexpr std::uint32_t kHeaderSize = 52;  // the ELF header
constexpr std::uint8_t kRAddr16Lo = 4, kRAddr16Ha = 6, kRRel24 = 10;

// A growing buffer that stores numbers with the high byte first whatever the host's own order, so
// 0x1234 becomes 12 34.
class Bytes {
 public:
  void U8(std::uint8_t v) { data_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v >> 8));
    U8(static_cast<std::uint8_t>(v));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v >> 16));
    U16(static_cast<std::uint16_t>(v));
  }
  // Adds a closing 0, so the size before the call is the offset at which a string table entry
  // starts.
  void Text(std::string_view s) {
    data_.insert(data_.end(), s.begin(), s.end());
    U8(0);
  }
  void Append(const Bytes& other) {
    data_.insert(data_.end(), other.data_.begin(), other.data_.end());
  }
  // Counts from the start of this buffer, not of the file; the two agree only if what precedes the
  // buffer is itself a multiple of the alignment.
  void Align(std::size_t to) {
    while (data_.size() % to != 0) U8(0);
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(data_.size()); }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

// The sections the assembler makes for a module source, in header order
// (.rela.text and .rodata only when they have contents).
enum Section { kText, kData, kBss, kKey, kRodata, kNumSections };

// Starts as an undefined symbol; section and value count only once defined is true.
struct Symbol {
  std::string name;
  Section section = kText;
  bool defined = false;
  std::uint32_t value = 0;
  std::uint8_t type = kSttNotype;
};

// One place in .text that the linker fills in. Either toRodata is set and addend is the offset of
// the text in .rodata, or global is an index into the writer's globals.
struct Reloc {
  std::uint32_t offset;
  std::uint8_t type;
  bool toRodata;       // against the .rodata section symbol
  std::size_t global;  // else against this global symbol
  std::uint32_t addend;
};

// Collects symbols in the order in which the assembler creates them (first
// mention), code, messages and relocations, and lays out the file.
class ObjectWriter {
 public:
  // Gives the index of the symbol and creates it on first use. Symbols are not removed or
  // reordered, so an index stored in a relocation stays right.
  std::size_t Mention(const std::string& name) {
    auto [it, added] = index_.try_emplace(name, globals_.size());
    if (added) globals_.push_back(Symbol{name});
    return it->second;
  }
  void Define(const std::string& name, Section section, std::uint32_t value, std::uint8_t type) {
    Symbol& s = globals_[Mention(name)];
    // Only the first double definition is kept as the fault. The later values still overwrite the
    // symbol, so the caller has to look at fault() before it uses the result.
    if (s.defined && fault_.empty()) fault_ = "symbol " + name + " is defined twice";
    s.defined = true;
    s.section = section;
    s.value = value;
    // A definition without a type leaves the type the symbol already has.
    if (type != kSttNotype) s.type = type;
  }
  void Insn(std::uint32_t word) { text_.U32(word); }
  void Call(const std::string& symbol) {
    // The offset is taken before Insn grows the code, so it is that of the branch itself. The
    // instruction's displacement is 0 until the linker puts in the target.
    relocs_.push_back(Reloc{text_.size(), kRRel24, false, Mention(symbol), 0});
    Insn(0x48000001);  // bl .
  }
  // lis %r3,msg@ha; addi %r3,%r3,msg@l for a text in .rodata.
  void LoadMessage(std::string_view message) {
    const std::uint32_t at = rodata_.size();
    rodata_.Text(message);
    // The 16-bit operand is the low half of a big-endian word, hence the + 2: for an instruction
    // at 12 the relocation is at 14. The high part is of the @ha kind because addi extends the
    // sign of the low half, and @ha makes up for the borrow when that half is 0x8000 or more.
    relocs_.push_back(Reloc{text_.size() + 2, kRAddr16Ha, true, 0, at});
    Insn(0x3C600000);
    relocs_.push_back(Reloc{text_.size() + 2, kRAddr16Lo, true, 0, at});
    Insn(0x38630000);
  }
  std::uint32_t here() const { return text_.size(); }
  const std::string& fault() const { return fault_; }

  std::vector<std::uint8_t> Finish(bool progbitsKey) const;

 private:
  // The order here is the order of the globals in the symbol table; index_ finds a name's place in
  // it.
  std::vector<Symbol> globals_;
  std::unordered_map<std::string, std::size_t> index_;
  Bytes text_;
  Bytes rodata_;
  std::vector<Reloc> relocs_;
  std::string fault_;
};

struct SectionHeader {
  std::uint32_t name = 0, type = 0, flags = 0, offset = 0, size = 0, link = 0, info = 0, align = 1,
                entsize = 0;
};

// The file of a relocatable object: the ELF header, body (whose offsets
// the section headers sh give from the end of the header) and the section
// header table.
std::vector<std::uint8_t> RelocatableFile(Bytes body, const std::vector<SectionHeader>& sh,
                                          std::uint16_t shstrtabIndex) {
  body.Align(4);
  const std::uint32_t shoff = kHeaderSize + body.size();

  Bytes file;
  for (const int b : {0x7F, 0x45, 0x4C, 0x46, 1, 2, 1, 0})
    file.U8(static_cast<std::uint8_t>(b));  // \x7FELF, 32-bit, MSB
  for (int i = 0; i < 8; ++i) file.U8(0);
  file.U16(1);   // ET_REL
  file.U16(20);  // EM_PPC
  file.U32(1);
  file.U32(0);
  file.U32(0);
  file.U32(shoff);
  file.U32(0);
  file.U16(kHeaderSize);
  file.U16(0);
  file.U16(0);
  file.U16(40);
  file.U16(static_cast<std::uint16_t>(sh.size()));
  file.U16(shstrtabIndex);
  file.Append(body);
  for (const SectionHeader& h : sh) {
    for (const std::uint32_t v :
         {h.name, h.type, h.flags, 0u, h.offset, h.size, h.link, h.info, h.align, h.entsize}) {
      file.U32(v);
    }
  }
  return file.data();
}

std::vector<std::uint8_t> ObjectWriter::Finish(bool progbitsKey) const {
  const bool hasRela = !relocs_.empty();
  const bool hasRodata = rodata_.size() > 0;

  // Header indices: .text, [.rela.text], .data, .bss, Mod2Key, [.rodata],
  // .symtab, .strtab, .shstrtab.
  std::array<std::uint16_t, kNumSections> index{};
  std::uint16_t next = 1;
  index[kText] = next++;
  const std::uint16_t relaIndex = hasRela ? next++ : 0;
  index[kData] = next++;
  index[kBss] = next++;
  index[kKey] = next++;
  if (hasRodata) index[kRodata] = next++;
  const std::uint16_t symtabIndex = next++;
  const std::uint16_t strtabIndex = next++;
  const std::uint16_t shstrtabIndex = next++;
  const std::uint16_t numSections = next;

  // Section name table, in the assembler's order; .text shares the tail of
  // .rela.text when both are there.
  Bytes shstr;
  shstr.U8(0);
  auto addName = [&](std::string_view n) {
    const std::uint32_t at = shstr.size();
    shstr.Text(n);
    return at;
  };
  std::vector<SectionHeader> sh(numSections);
  sh[0].align = 0;
  sh[symtabIndex].name = addName(".symtab");
  sh[strtabIndex].name = addName(".strtab");
  sh[shstrtabIndex].name = addName(".shstrtab");
  if (hasRela) {
    sh[relaIndex].name = addName(".rela.text");
    sh[index[kText]].name = sh[relaIndex].name + 5;
  } else {
    sh[index[kText]].name = addName(".text");
  }
  sh[index[kData]].name = addName(".data");
  sh[index[kBss]].name = addName(".bss");
  sh[index[kKey]].name = addName("Mod2Key");
  if (hasRodata) sh[index[kRodata]].name = addName(".rodata");

  // Symbol table: the null symbol, one section symbol per section, then the
  // globals in order of creation.
  std::vector<Section> sectionSymbols{kText, kData, kBss, kKey};
  if (hasRodata) sectionSymbols.push_back(kRodata);
  const std::uint32_t numLocals = 1 + static_cast<std::uint32_t>(sectionSymbols.size());
  Bytes strtab;
  strtab.U8(0);
  Bytes symtab;
  for (int i = 0; i < 4; ++i) symtab.U32(0);
  for (const Section s : sectionSymbols) {
    symtab.U32(0);
    symtab.U32(0);
    symtab.U32(0);
    symtab.U8(static_cast<std::uint8_t>((kStbLocal << 4) | kSttSection));
    symtab.U8(0);
    symtab.U16(index[s]);
  }
  for (const Symbol& s : globals_) {
    symtab.U32(strtab.size());
    strtab.Text(s.name);
    symtab.U32(s.value);
    symtab.U32(0);
    symtab.U8(static_cast<std::uint8_t>((kStbGlobal << 4) | s.type));
    symtab.U8(0);
    symtab.U16(s.defined ? index[s.section] : 0);
  }
  const std::uint32_t rodataSymbol = hasRodata ? numLocals - 1 : 0;

  Bytes rela;
  for (const Reloc& r : relocs_) {
    const std::uint32_t sym =
        r.toRodata ? rodataSymbol : numLocals + static_cast<std::uint32_t>(r.global);
    rela.U32(r.offset);
    rela.U32((sym << 8) | r.type);
    rela.U32(r.addend);
  }

  // File layout: header, .text, .data/.bss/Mod2Key (empty), .rodata,
  // .symtab, .strtab, .rela.text, .shstrtab, section headers.
  Bytes body;
  auto place = [&](std::uint16_t i, const Bytes& bytes, std::uint32_t align) {
    body.Align(align);
    sh[i].offset = kHeaderSize + body.size();
    sh[i].size = bytes.size();
    sh[i].align = align;
    body.Append(bytes);
  };
  const Bytes empty;
  place(index[kText], text_, 4);
  sh[index[kText]].type = kShtProgbits;
  sh[index[kText]].flags = kShfAlloc | kShfExec;
  place(index[kData], empty, 1);
  sh[index[kData]].type = kShtProgbits;
  sh[index[kData]].flags = kShfWrite | kShfAlloc;
  place(index[kBss], empty, 1);
  sh[index[kBss]].type = kShtNobits;
  sh[index[kBss]].flags = kShfWrite | kShfAlloc;
  place(index[kKey], empty, 1);
  sh[index[kKey]].type = progbitsKey ? kShtProgbits : kShtNobits;
  sh[index[kKey]].flags = kShfWrite | kShfAlloc;
  if (hasRodata) {
    place(index[kRodata], rodata_, 1);
    sh[index[kRodata]].type = kShtProgbits;
    sh[index[kRodata]].flags = kShfAlloc;
  }
  place(symtabIndex, symtab, 4);
  sh[symtabIndex].type = kShtSymtab;
  sh[symtabIndex].link = strtabIndex;
  sh[symtabIndex].info = numLocals;
  sh[symtabIndex].entsize = 16;
  place(strtabIndex, strtab, 1);
  sh[strtabIndex].type = kShtStrtab;
  if (hasRela) {
    place(relaIndex, rela, 4);
    sh[relaIndex].type = kShtRela;
    sh[relaIndex].flags = kShfInfoLink;
    sh[relaIndex].link = symtabIndex;
    sh[relaIndex].info = index[kText];
    sh[relaIndex].entsize = 12;
  }
  place(shstrtabIndex, shstr, 1);
  sh[shstrtabIndex].type = kShtStrtab;
  return RelocatableFile(body, sh, shstrtabIndex);
}

// The code of one body, as m2modgen writes it: print "init NAME" (or
// "term NAME") through the runtime, then the calls.
void WriteBody(ObjectWriter& w, const ModuleDescription& m, std::string_view kind, bool halt) {
  const std::string symbol = m.name + "$_" + std::string(kind);
  w.Define(symbol, kText, w.here(), kSttFunc);
  w.Insn(0x7C0802A6);  // mflr %r0
  w.Insn(0x9421FFF0);  // stwu %r1,-16(%r1)
  // The frame is 16 bytes, so 20 is offset 4 in the caller's frame, where the return address is
  // saved. The load near the end uses the same offset before the frame is released.
  w.Insn(0x90010014);  // stw %r0,20(%r1)
  w.LoadMessage(std::string(kind) + " " + m.name);
  w.Call("SystemRTS$PutLine");
  for (const auto& call : m.calls) w.Call(call);
  // Comes after the message and the calls, so those have run before the program stops.
  if (halt) w.Call("SystemRTS$Halt");
  w.Insn(0x80010014);  // lwz %r0,20(%r1)
  w.Insn(0x38210010);  // addi %r1,%r1,16
  w.Insn(0x7C0803A6);  // mtlr %r0
  w.Insn(0x4E800020);  // blr
}

}  // namespace

// The order of the steps is the order of the symbols in the file: keys, imports, raw undefined
// symbols, then what the code defines or calls.
ModuleObject WriteModuleObject(const ModuleDescription& m) {
  ObjectWriter w;
  if (m.ownKey) w.Define(m.name + "$" + m.key, kKey, 0, kSttNotype);
  for (const auto& raw : m.mod2key) w.Define(raw, kKey, 0, kSttNotype);
  // Only a mention, so an import stays undefined unless another option defines the same name.
  for (const auto& import : m.imports) w.Mention(import);
  for (const auto& raw : m.undefs) w.Mention(raw);
  if (m.init) WriteBody(w, m, "init", m.haltInInit);
  if (m.term) WriteBody(w, m, "term", false);
  for (int i = 0; i < m.procs; ++i) {
    // here() is read before the instruction is added. Each procedure is a single blr, so the next
    // one starts 4 bytes further on.
    w.Define(m.name + "$Proc" + std::to_string(i), kText, w.here(), kSttNotype);
    w.Insn(0x4E800020);
  }
  // With a body the calls are already in it. Without one they still need code to hang their
  // relocations on, so they get a stretch that has no symbol of its own.
  if (!m.calls.empty() && !m.init && !m.term) {
    for (const auto& call : m.calls) w.Call(call);
    w.Insn(0x4E800020);
  }
  for (const auto& raw : m.defs) {
    w.Define(raw, kText, w.here(), kSttNotype);
    w.Insn(0x4E800020);
  }
  // Has to come before Finish, which does not look at the fault.
  if (!w.fault().empty()) return {{}, w.fault()};
  return {w.Finish(m.progbits), {}};
}

std::vector<std::uint8_t> WriteSymbolObject(const std::vector<RawSymbol>& symbols) {
  // Section headers: null, .text, .data, .bss, Mod2Key, .symtab, .strtab,
  // .shstrtab; every section but the tables empty.
  const std::vector<std::string_view> names = {"",        ".text",   ".data",   ".bss",
                                               "Mod2Key", ".symtab", ".strtab", ".shstrtab"};
  constexpr std::uint16_t kSymtab = 5, kStrtab = 6, kShstrtab = 7;
  static_assert(kSymbolObjectText == 1 && kSymbolObjectKey == 4);
  std::vector<SectionHeader> sh(names.size());
  Bytes shstr;
  shstr.U8(0);
  for (std::size_t i = 1; i < names.size(); ++i) {
    sh[i].name = shstr.size();
    shstr.Text(names[i]);
  }
  sh[0].align = 0;
  sh[1].type = sh[2].type = kShtProgbits;
  sh[3].type = sh[4].type = kShtNobits;
  sh[kSymtab].type = kShtSymtab;
  sh[kSymtab].link = kStrtab;
  sh[kSymtab].info = 1;
  sh[kSymtab].entsize = 16;
  sh[kStrtab].type = sh[kShstrtab].type = kShtStrtab;

  Bytes strtab;
  strtab.U8(0);
  Bytes symtab;
  for (int i = 0; i < 4; ++i) symtab.U32(0);
  for (const RawSymbol& s : symbols) {
    symtab.U32(s.name ? strtab.size() : 0);
    if (s.name) strtab.Text(*s.name);
    symtab.U32(0);
    symtab.U32(0);
    symtab.U8(static_cast<std::uint8_t>((kStbGlobal << 4) | kSttNotype));
    symtab.U8(0);
    symtab.U16(s.section);
  }
  Bytes body;
  const auto place = [&](std::uint16_t i, const Bytes& bytes) {
    body.Align(4);
    sh[i].offset = kHeaderSize + body.size();
    sh[i].size = bytes.size();
    sh[i].align = 1;
    body.Append(bytes);
  };
  const Bytes empty;
  for (std::uint16_t i = 1; i < kSymtab; ++i) place(i, empty);
  place(kSymtab, symtab);
  place(kStrtab, strtab);
  place(kShstrtab, shstr);
  return RelocatableFile(body, sh, kShstrtab);
}
