#pragma once
// Windows-style INI files, as the back office and the checkout share them.
//
// The file is kept as its own lines, so writing one key changes that key's line
// only: every other line, comment, blank line, spacing and unknown section stays
// byte for byte as it was. Section and key names match without regard to case
// (ASCII and accented Latin-1 letters). Values are read with surrounding blanks
// removed. The API speaks UTF-8; the file bytes are Windows-1252 (or UTF-8 when
// the file starts with a UTF-8 byte-order mark). Each line keeps its own line
// break; new lines take the file's first line break, CR LF for a new file.
//
// Two flavours, as the original platform had them:
//   TIniFile     reads the file at every call and writes every change to disk
//                at once (a temporary file renamed over the old one, so a crash
//                never leaves half a file); a missing file reads as empty and the
//                first write creates it and its folder.
//   TMemIniFile  reads the file once, keeps the changes in memory and writes
//                them by UpdateFile; it can also be filled from lines of text.
//
// Example: a file holding "[PARAMETROS]\r\nEmpresa = 3\r\n" gives
//   ReadInteger("parametros", "EMPRESA", 1) == 3, and WriteString("PARAMETROS",
//   "Server", "srv") appends "Server=srv\r\n" after the "Empresa" line.
//
// Not thread-safe: one object per thread.

#include <stdexcept>
#include <string>
#include <vector>

namespace platform
{

// A write that cannot be carried out: a name or value that would break the
// file's layout, or a file that cannot be written; a file above 16 MiB.
class EIniFileException : public std::runtime_error
{
  public:
    explicit EIniFileException(const std::string& message) : std::runtime_error(message) {}
};

class TCustomIniFile
{
  public:
    explicit TCustomIniFile(std::string fileName);
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Raises EIniFileException for what would not read back: a line break anywhere, a key that is
    // blank, holds "=" or starts with "[" or ";", a section holding "]", blanks around a name.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    // A value that is not a whole number (decimal, or hexadecimal after "$" or
    // "0x") gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    void WriteInteger(const std::string& section, const std::string& key, int value);

    // Stored as "1" / "0"; any whole number other than 0 reads as true, a value
    // that is not a number gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // The key names of the section, as written in the file, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // The section names, in file order, each once.
    std::vector<std::string> ReadSections() const;
    // The section's keys as "name=value" lines (name and value trimmed).
    std::vector<std::string> ReadSectionValues(const std::string& section) const;

    // Removes the section: its header line and every line up to the next section.
    void EraseSection(const std::string& section);
    // Removes the key's line; nothing when the key is absent.
    void DeleteKey(const std::string& section, const std::string& key);

    // Writes pending changes to disk (TMemIniFile); nothing for TIniFile, which
    // writes every change at once.
    virtual void UpdateFile() = 0;

  protected:
    struct Line {
        std::string text; // UTF-8, without its line break
        std::string eol;  // "\r\n", "\n", "\r" or empty (last line without one)
    };

    // Called before every read and every change: TIniFile reloads the file.
    virtual void Refresh() const {}
    // Called after every change: TIniFile saves the file.
    virtual void Changed() {}

    void LoadFromFile() const;
    void SaveToFile() const;
    void SetLines(const std::vector<std::string>& lines);
    std::vector<std::string> GetLines() const;

    mutable std::vector<Line> lines_;
    mutable std::string defaultEol_ = "\r\n";
    mutable bool utf8Bom_ = false;

  private:
    std::string fileName_;
};

// Reads from and writes to the file on every call (see the header comment).
class TIniFile : public TCustomIniFile
{
  public:
    explicit TIniFile(std::string fileName);
    void UpdateFile() override {}

  protected:
    void Refresh() const override;
    void Changed() override;
};

// Reads the file once; changes stay in memory until UpdateFile.
class TMemIniFile : public TCustomIniFile
{
  public:
    // An empty file name gives an INI that lives only in memory.
    explicit TMemIniFile(std::string fileName = {});

    // Writes the lines to the file (creating its folder); nothing for an INI
    // without a file name.
    void UpdateFile() override;

    // Replaces the whole content with these lines (UTF-8 text, one per item).
    void SetStrings(const std::vector<std::string>& lines);
    // The content as lines (UTF-8 text).
    std::vector<std::string> GetStrings() const;
    // Empties the content.
    void Clear();
};

} // namespace platform
