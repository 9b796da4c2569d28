// Names for the numbers of the data-file format and library: the status values of chan,
// ivqr and vqr, the key reader's results, the sample codes, the open modes and the
// header types. They are plain ints, the values every signature takes and returns:
//
//   ivqr file("rec");
//   if (file.Status() == vqr_status::fileNameMismatch) { /* moved or renamed */ }
//   out.add(1, vqr_code::f4, 0);
#ifndef VQR_DATAFILE_CODES_H
#define VQR_DATAFILE_CODES_H

// Status of a chan, ivqr or vqr: above 0 an error that sticks until the object starts
// over, 0 success, below 0 a warning or an intermediate state that blocks nothing. Each
// status stands beside its reason in reasons below.
namespace vqr_status {
inline constexpr int ok = 0;
inline constexpr int closed = 1;
inline constexpr int noChannel = 2;
inline constexpr int headerUnreadable = 3;
inline constexpr int headerShort = 4;
inline constexpr int compressedHeader = 5;
inline constexpr int unknownHeader = 6;
inline constexpr int compressedUpdate = 7;
inline constexpr int notOpened = -8;
inline constexpr int sampleFileUnopened = 9;
inline constexpr int openedTwice = 10;
inline constexpr int noStoredForm = 11;
inline constexpr int readFailed = 12;
inline constexpr int valuesDropped = -13;
inline constexpr int writeFailed = 14;
inline constexpr int reset = 15;
inline constexpr int badSource = 16;
inline constexpr int headerWriteFailed = 17;
inline constexpr int headerInvalid = 18;
inline constexpr int fileNameMismatch = 19;
inline constexpr int zeroSampling = 20;
inline constexpr int badChannelKey = 21;
inline constexpr int badCode = 22;
inline constexpr int duplicateChannel = -23;
inline constexpr int noChannelToRemove = -24;
inline constexpr int readOnly = 25;

// What each status means, in the words a message gives after the name of the data file
// (or of the channel) concerned: lower case, no full stop, one line per status.
struct Reason {
  int status;
  const char* text;
};
inline constexpr Reason reasons[] = {
    {ok, "no error: the last operation succeeded"},
    {closed, "the data file is closed"},
    {noChannel, "no channel has that number"},
    {headerUnreadable,
     "its header file cannot be opened (missing, unreadable or not a regular file)"},
    {headerShort, "its header file is shorter than the 8-byte magic"},
    {compressedHeader, "its header is compressed (#vqrBZ20), which cannot be read"},
    {unknownHeader, "its header is of no known type (no VQR magic)"},
    {compressedUpdate, "its header is compressed (#vqrBZ20), which cannot be updated"},
    {notOpened, "the channel is described, its sample file not opened yet"},
    {sampleFileUnopened, "the sample file cannot be opened"},
    {openedTwice, "the sample file was to be opened a second time"},
    {noStoredForm, "the channel's code has no stored form (txt, or no code)"},
    {readFailed, "the sample file cannot be read (shorter than its header says, or a read error)"},
    {valuesDropped, "values before the channel's first stored sample were dropped"},
    {writeFailed, "the sample file cannot be written"},
    {reset, "the description was reset, nothing is read yet"},
    {badSource, "the data file to copy from is closed or failed"},
    {headerWriteFailed, "its header file cannot be written"},
    {headerInvalid, "its header text is invalid (syntax, a key, a value or a section)"},
    {fileNameMismatch, "its [info] file key names another data file"},
    {zeroSampling, "its sampling interval is zero"},
    {badChannelKey, "a [channel] key cannot be read"},
    {badCode, "a [channel] code is not a sample code"},
    {duplicateChannel, "a channel with that number exists already, nothing was added"},
    {noChannelToRemove, "no channel has that number, nothing was removed"},
    {readOnly, "the channel is open for reading only"},
};

// The reason of status, or "an unknown status" for a number that is none.
constexpr const char* reason(int status) {
  for (const Reason& r : reasons)
    if (r.status == status) return r.text;
  return "an unknown status";
}
}  // namespace vqr_status

// Results of ivqr::rdkey and of the [channel] section reader.
namespace vqr_key {
inline constexpr int atMarker = 0;     // all key lines read, the next marker is next
inline constexpr int endInName = -1;   // the data ended in a key name
inline constexpr int noBrace = -2;     // no "{" after the key name
inline constexpr int unknownKey = -3;  // a name that the section does not have
inline constexpr int badValue = -4;    // the value cannot be read
inline constexpr int badCode = -5;     // a [channel] "code" that is not a sample code
}  // namespace vqr_key

// Sample codes: indices into chan::cod.
namespace vqr_code {
inline constexpr int u2 = 0;   // unsigned 16-bit integer
inline constexpr int u3 = 1;   // unsigned 24-bit integer
inline constexpr int u4 = 2;   // unsigned 32-bit integer
inline constexpr int f4 = 3;   // 32-bit float
inline constexpr int txt = 4;  // recognised in a header, no stored form
// Whether samples of code c are stored: u2 to f4.
constexpr bool stored(int c) { return c >= u2 && c <= f4; }
}  // namespace vqr_code

// Modes a data file's channels are opened in: indices into chan::opm.
namespace vqr_mode {
inline constexpr int read = 0;
inline constexpr int update = 1;  // a missing sample file is created
inline constexpr int create = 2;  // sample files start empty
}  // namespace vqr_mode

// Header types of vqr::close and vqr::wrs: indices into ivqr::vqr_type_id.
namespace vqr_header {
inline constexpr int text = 0;        // "#vqrTXT0"
inline constexpr int compressed = 1;  // "#vqrBZ20"
}  // namespace vqr_header

#endif  // VQR_DATAFILE_CODES_H
