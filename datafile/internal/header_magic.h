// The magic that opens every header, checked in one place for every way a header is read.
#ifndef VQR_DATAFILE_INTERNAL_HEADER_MAGIC_H
#define VQR_DATAFILE_INTERNAL_HEADER_MAGIC_H

#include <istream>

// Reads the 8-byte magic at the start of header: vqr_status::ok for the text header
// (ivqr::vqr_type_id[vqr_header::text]), the stream then standing just after it;
// headerShort for fewer than 8 bytes, compressedHeader for the compressed header (known,
// never read) and unknownHeader for any other 8 bytes.
int readMagic(std::istream& header);

#endif  // VQR_DATAFILE_INTERNAL_HEADER_MAGIC_H
