#pragma once
#include <QByteArray>

namespace quill {

// The two fixed entries of every OpenDocument spreadsheet the program writes: the media type,
// stored first and uncompressed, and the manifest naming content.xml and styles.xml.
inline const QByteArray kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

inline const QByteArray kOdsManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>";

} // namespace quill
