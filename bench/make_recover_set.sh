#!/usr/bin/env bash
# Makes the binary files of the recovery benchmark's test set with this machine's own tools:
# archives, compressed data, an executable, a database, images, a PDF and an office document.
# Usage: bench/make_recover_set.sh OUTPUT_DIRECTORY
set -euo pipefail
out="$1"
texts="$(cd "$(dirname "$0")" && pwd)/recover_texts"
mkdir -p "$out"
cd "$out"

cat "$texts"/*.txt > all.txt
(cd "$texts" && zip -q -X "$out/archive.zip" english.txt german.txt french.txt)
gzip -9 -c all.txt > all.txt.gz
bzip2 -9 -c all.txt > all.txt.bz2
xz -c all.txt > all.txt.xz
tar -C "$texts" -cf archive.tar english.txt dutch.txt
cp /bin/ls program.elf
head -c 300000 /usr/bin/sqlite3 > program-head.elf
rm -f data.sqlite
sqlite3 data.sqlite "create table stations(name text, height int); insert into stations values ('Northfield', 120), ('Eastbrook', 85);"
rm -f all.txt

TEXTS="$texts" python3 - <<'PY'
import struct, zlib, random, os

random.seed(7)

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

# A PNG of a soft gradient with noise.
width, height = 120, 80
rows = b"".join(b"\0" + bytes((x * 2 + y + random.randrange(8)) % 256 for x in range(width) for _ in range(3))
                for y in range(height))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
open("image.png", "wb").write(png)

# An uncompressed BMP.
pixels = bytes(random.randrange(256) if (i // 3) % 7 == 0 else 200 for i in range(64 * 64 * 3))
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) \
    + struct.pack("<IiiHHIIiiII", 40, 64, 64, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open("image.bmp", "wb").write(header + pixels)

# A one-page PDF whose content stream is compressed, as most are.
text = open(os.path.join(os.environ["TEXTS"], "english.txt")).read()
content = zlib.compress(("BT /F1 11 Tf 50 750 Td (" + text[:300].replace("(", "").replace(")", "") + ") Tj ET").encode())
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]
pdf = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
pdf += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open("document.pdf", "wb").write(pdf)
PY

# A minimal office document: its content types come first, as office programs write them.
mkdir -p docx/word docx/_rels
cat > "docx/[Content_Types].xml" <<'XML'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>
XML
cat > docx/word/document.xml <<XML
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>$(head -c 400 "$texts/english.txt")</w:t></w:r></w:p></w:body></w:document>
XML
(cd docx && zip -q -X "$out/document.docx" "[Content_Types].xml" word/document.xml)
rm -rf docx
