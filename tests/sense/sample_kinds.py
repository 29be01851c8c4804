#!/usr/bin/env python3
"""Writes one file of each common kind a user encrypts into the folder given:
texts in UTF-8 and code page 950, a PDF, a PNG, a JPEG (by ImageMagick), a
ZIP, a DOCX, a gzip file and an ELF program, each well over one 1000-byte
chunk and, where the kind compresses, holding compressed content that looks
random; and random bytes, which the check for sense cannot tell from a wrong
key's output. The same files every run (fixed seeds)."""

import gzip
import os
import random
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

out = sys.argv[1]
rng = random.Random(29)


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def noise(count):
    return bytes(rng.getrandbits(8) for _ in range(count))


PROSE = ("加密與解密整個檔案與短文。The quick brown fox jumps over the lazy dog; "
         "每一千個位元組是一段。Numbers 0123456789, punctuation: (ok) [yes] {no}.\n")

write("text_utf8.txt", (PROSE * 60).encode("utf-8"))
write("text_cp950.txt", (PROSE * 60).encode("cp950"))

# A PDF whose one content stream is an image of noise, Flate-compressed.
image = zlib.compress(noise(120000), 9)
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 4 0 R >> >> >>",
    b"<< /Type /XObject /Subtype /Image /Width 200 /Height 200 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
    b"/Filter /FlateDecode /Length " + str(len(image)).encode() + b" >>\nstream\n" + image + b"\nendstream",
]
pdf = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += str(number).encode() + b" 0 obj\n" + body + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 " + str(len(objects) + 1).encode() + b"\n0000000000 65535 f \n"
for offset in offsets:
    pdf += b"%010d 00000 n \n" % offset
pdf += b"trailer\n<< /Size " + str(len(objects) + 1).encode() + b" /Root 1 0 R >>\nstartxref\n"
pdf += str(xref).encode() + b"\n%%EOF\n"
write("report.pdf", bytes(pdf))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


width, height = 160, 120
rows = b"".join(b"\x00" + noise(width * 3) for _ in range(height))
write("image.png", b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
      png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))

subprocess.run(["convert", "-seed", "29", "-size", "400x300", "plasma:", os.path.join(out, "photo.jpg")], check=True)

with zipfile.ZipFile(os.path.join(out, "archive.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("notes.txt", PROSE * 40)
    archive.writestr("data.bin", noise(60000))

with zipfile.ZipFile(os.path.join(out, "document.docx"), "w", zipfile.ZIP_DEFLATED) as document:
    document.writestr("[Content_Types].xml",
                      '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                      'content-types"><Override PartName="/word/document.xml" ContentType="application/'
                      'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    document.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships/>')
    document.writestr("word/document.xml", "<w:document>" + "<w:p>" + PROSE * 20 + "</w:p></w:document>")
    document.writestr("word/media/image1.bin", noise(60000))

write("notes.gz", gzip.compress((PROSE * 40).encode("utf-8") + noise(30000), mtime=0))
shutil.copyfile("/bin/true", os.path.join(out, "program"))
write("random.bin", noise(20000))
