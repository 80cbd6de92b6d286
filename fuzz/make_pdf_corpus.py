#!/usr/bin/env python3
"""Writes the malformed seed files of fuzz/corpus/pdf/. Run again after a
change; the files are committed so that the fuzzer and the regression tests
need no generator."""

import os
import random
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "pdf")


def pdf(objects, trailer_extra=b"", xref_shift=0, broken_xref=False):
    """A PDF of numbered object bodies with a classic cross-reference table."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % (offset + xref_shift)
    if broken_xref:
        out += b"0000zz0000 00000 q \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, trailer_extra, xref)
    return bytes(out)


def stream(dictionary, data, compress=False):
    if compress:
        data = zlib.compress(data)
        dictionary += b" /Filter /FlateDecode"
    return b"<< %s /Length %d >>\nstream\n" % (dictionary, len(data)) + data + b"\nendstream"


CONTENT = b"BT /F1 24 Tf 72 720 Td (the quick brown fox) Tj ET"
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def page(extra=b"", box=b"[0 0 612 792]"):
    return b"<< /Type /Page /Parent 2 0 R /MediaBox %s /Contents 4 0 R /Resources << /Font << /F1 3 0 R >> %s>> >>" % (box, extra)


def base(page_body=None, pages=b"<< /Type /Pages /Kids [5 0 R] /Count 1 >>", content=CONTENT, **kw):
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>", pages, FONT, stream(b"", content), page_body or page()], **kw)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(HERE, exist_ok=True)
    good = base()
    write("text-page.pdf", good)
    write("truncated-half.pdf", good[: len(good) // 2])
    write("truncated-before-xref.pdf", good[: good.rindex(b"xref")])
    rng = random.Random(7)
    flipped = bytearray(good)
    for _ in range(12):
        flipped[rng.randrange(len(flipped))] ^= 1 << rng.randrange(8)
    write("bit-flipped.pdf", bytes(flipped))
    write("xref-offsets-shifted.pdf", base(xref_shift=37))
    write("xref-garbage-row.pdf", base(broken_xref=True))
    write("page-tree-self-parent.pdf", base(pages=b"<< /Type /Pages /Kids [2 0 R 5 0 R] /Count 2 >>"))
    write("page-tree-count-huge.pdf", base(pages=b"<< /Type /Pages /Kids [5 0 R] /Count 2147483647 >>"))
    write("page-huge-mediabox.pdf", base(page_body=page(box=b"[0 0 14400000 1e30]")))
    write("page-negative-mediabox.pdf", base(page_body=page(box=b"[0 0 -5 0]")))
    image = stream(b"/Type /XObject /Subtype /Image /Width 2000000 /Height 2000000 /ColorSpace /DeviceRGB "
                   b"/BitsPerComponent 8", b"\x00" * 16, compress=True)
    write("image-huge-size.pdf", pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [5 0 R] /Count 1 >>", FONT,
        stream(b"", b"q 500 0 0 500 0 0 cm /Im1 Do Q"),
        page(extra=b"/XObject << /Im1 6 0 R >>"), image]))
    write("encrypt-bad-dictionary.pdf", base(trailer_extra=b"/Encrypt << /Filter /Standard /V 9 /R 99 /O (x) /U (y) /P -4 >> /ID [<00> <00>] "))
    write("encrypt-unknown-handler.pdf", base(trailer_extra=b"/Encrypt << /Filter /NoSuchHandler /V 1 >> "))
    write("encrypt-not-a-dictionary.pdf", base(trailer_extra=b"/Encrypt 42 "))
    deep = b"[" * 5000 + b"]" * 5000
    write("deep-array-nesting.pdf", base(page_body=page(extra=b"/Deep " + deep + b" ")))
    write("deep-content-nesting.pdf", base(content=b"q " * 20000 + CONTENT + b" Q" * 20000))
    # An object stream whose index names offsets past its data and itself.
    objstm = stream(b"/Type /ObjStm /N 3 /First 20", b"3 0 4 999999 7 5 << >> (x) [1]", compress=True)
    write("object-stream-bad-index.pdf", pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [5 0 R] /Count 1 >>", FONT,
        stream(b"", CONTENT), page(), objstm]))
    write("no-pages.pdf", pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [] /Count 0 >>"]))
    write("not-a-pdf.pdf", b"%PDF-\x00\x00\x00 hello")


if __name__ == "__main__":
    main()
