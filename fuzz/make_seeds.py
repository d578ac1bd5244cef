#!/usr/bin/python3
"""Writes a seed corpus for every fuzz target from the test fixtures, into OUTDIR/<target>/.

    /usr/bin/python3 fuzz/make_seeds.py OUTDIR

scripts/fuzz runs it before fuzzing; the committed seeds under fuzz/corpus/ come on top. Only
small fixtures are taken, and none whose reading alone is heavy (the hostile workbooks and the
archives that unpack to many megabytes), so that running the seeds stays quick.
"""
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures")

# The separator between the parts of a fuzz_xlsx_parts input (see fuzz/fuzz_xlsx_parts.cpp).
PART_SEPARATOR = b"\n@@part@@\n"
PART_ORDER = ["xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml"]

# Workbooks that are quick to read, and the format byte of fuzz_sheet_import.
SMALL_WORKBOOKS = ["long_layout.xlsx", "wide_layout.xlsx", "sparse_columns.xlsx", "cell_kinds.xlsx",
                   "repeated_long_text.xlsx", "sheets_50.xlsx", "malformed_sheet.xlsx", "entity_expansion.xlsx",
                   "nested_value.xlsx", "nested_inline_text.xlsx", "path_dots_in_name.xlsx", "missing_workbook.xlsx"]
SHEET_FORMATS = {".csv": 0, ".tsv": 1, ".json": 2, ".xlsx": 3}


def fixture(*parts):
    return os.path.join(FIXTURES, *parts)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sheet_import(out):
    names = SMALL_WORKBOOKS + ["labs_excel.csv", "trend_utf16.tsv", "export.json"]
    for name in names:
        data = read(fixture("sheets", name))
        write(out, name, bytes([SHEET_FORMATS[os.path.splitext(name)[1]]]) + data)
    # The same workbooks as parts, which the target packs into an archive itself (format 4).
    for name, joined in workbook_parts():
        write(out, name.replace(".xlsx", ".parts"), b"\x04" + joined)


def workbook_parts():
    """The parts of each small workbook joined as fuzz_xlsx_parts reads them."""
    for name in SMALL_WORKBOOKS:
        try:
            with zipfile.ZipFile(fixture("sheets", name)) as z:
                entries = {info.filename: z.read(info) for info in z.infolist()}
        except (zipfile.BadZipFile, OSError):
            continue
        rels = entries.get("xl/_rels/workbook.xml.rels", b"")
        sheets = sorted((n for n in entries if n.startswith("xl/worksheets/") and n.endswith(".xml")),
                        key=lambda n: (len(n), n))
        # The target reads worksheets at xl/worksheets/sheet1.xml, sheet2.xml, ... in order.
        parts = [entries.get(p, b"") for p in PART_ORDER] + [entries[n] for n in sheets]
        for i, sheet in enumerate(sheets):
            rels = rels.replace(sheet[len("xl/"):].encode(), b"worksheets/sheet%d.xml" % (i + 1))
        parts[1] = rels
        joined = PART_SEPARATOR.join(parts)
        if len(sheets) and len(joined) <= 64 * 1024:
            yield name, joined


def xlsx_parts(out):
    for name, joined in workbook_parts():
        write(out, name.replace(".xlsx", ".parts"), joined)


def library_decode(out):
    for name in sorted(os.listdir(fixture("library"))):
        if name.endswith(".json"):
            write(out, name, read(fixture("library", name)))


def validation(out):
    for name in sorted(os.listdir(fixture("intake"))):
        path = fixture("intake", name)
        if os.path.isfile(path) and os.path.splitext(name)[1] in (".pdf", ".png", ".jpg", ".heic", ".txt") \
                and os.path.getsize(path) <= 100 * 1024:
            write(out, name, read(path))
    for name in ("labs_excel.csv", "export.json"):
        write(out, name, read(fixture("sheets", name)))


def line_parser(out):
    # The report texts: the text layers of the fixture PDFs, and the plain-text record.
    for name in sorted(os.listdir(fixture("intake"))):
        path = fixture("intake", name)
        if name.endswith(".pdf") and shutil.which("pdftotext"):
            text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True).stdout
            if text.strip():
                write(out, name.replace(".pdf", ".txt"), text)
        elif name.endswith(".txt"):
            data = read(path)
            if data.startswith(b"\xff\xfe") or (len(data) > 1 and data[1] == 0):
                data = data.decode("utf-16-le").lstrip("\ufeff").encode()
            write(out, name, data)


def pdf_texts():
    """The text layers of the fixture PDFs, as pdftotext lays them out."""
    for name in sorted(os.listdir(fixture("intake"))):
        path = fixture("intake", name)
        if name.endswith(".pdf") and shutil.which("pdftotext"):
            text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True).stdout
            if text.strip():
                yield name.replace(".pdf", ".txt"), text


def ocr_engine_output(out):
    for name, text in pdf_texts():
        write(out, name, text)
    write(out, "lab-utf16le.txt", read(fixture("intake", "lab-utf16le.txt")))


# --- vault files ----------------------------------------------------------------------------------

FUZZ_VAULT_KEY = b"\x5a" * 32  # the key fuzz_vault_files opens boxes with


def seal(plaintext, nonce):
    from cryptography.hazmat.primitives.ciphers.aead import AESGCM
    return nonce + AESGCM(FUZZ_VAULT_KEY).encrypt(nonce, plaintext, None)


def vault_files(out):
    library = read(fixture("library", sorted(n for n in os.listdir(fixture("library")) if n.endswith(".json"))[0]))
    plaintexts = {"empty": b"", "short": b"Orvu", "library": library[:3000],
                  "document": read(fixture("intake", "lab-utf16le.txt"))}
    for i, (name, plain) in enumerate(sorted(plaintexts.items())):
        box = seal(plain, bytes([i + 1]) * 12)
        write(out, "box_" + name, b"\x00" + box)
        if len(box) > 28:
            write(out, "box_" + name + "_tag_flipped", b"\x00" + box[:-1] + bytes([box[-1] ^ 1]))
    write(out, "box_nonce_only", b"\x00" + b"\x01" * 12)
    # Stored document paths, against the target's tree (a loop, an absolute and a relative link).
    paths = ["Documents/3F2504E0-4F89-11D3-9A0C-0305E82C3301.pdf", "sub/../sub/./file", "out/escape",
             "back/../../Vault/x", "loop1/deeper", "/etc/../etc/passwd", "sub//double/./", "../Vault/sub"]
    for i, path in enumerate(paths):
        write(out, "path_%d" % i, b"\x01" + path.encode())


# --- provider replies -----------------------------------------------------------------------------

def analysis_payload_text():
    return read(fixture("ai", "analysis_reply.json")).decode()


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode()


def cloud_envelopes():
    text = analysis_payload_text()
    yield "openai_analysis", 0, compact({"id": "resp_1", "object": "response", "status": "completed", "model": "gpt-5.6-sol",
        "output": [{"id": "rs_1", "type": "reasoning", "summary": []},
                   {"id": "msg_1", "type": "message", "status": "completed", "role": "assistant",
                    "content": [{"type": "output_text", "text": text, "annotations": []}]}],
        "usage": {"input_tokens": 1200, "output_tokens": 300}})
    yield "openai_refusal", 0, compact({"output": [{"type": "message", "content": [{"type": "refusal", "refusal": "I can't help with that."}]}]})
    yield "openai_chat", 0, compact({"output": [{"type": "message", "content": [{"type": "output_text", "text": "Your ferritin is within range."}]}]})
    yield "claude_analysis", 1, compact({"id": "msg_01", "type": "message", "role": "assistant", "model": "claude-sonnet-5",
        "content": [{"type": "text", "text": text}], "stop_reason": "end_turn", "stop_sequence": None,
        "usage": {"input_tokens": 2095, "output_tokens": 503}})
    yield "claude_chat", 1, compact({"content": [{"type": "thinking", "thinking": "…"}, {"type": "text", "text": "Ask about vitamin D."}],
                                     "stop_reason": "max_tokens"})
    yield "gemini_analysis", 2, compact({"candidates": [{"content": {"parts": [{"text": text}], "role": "model"},
        "finishReason": "STOP", "index": 0}], "usageMetadata": {"promptTokenCount": 10, "candidatesTokenCount": 2},
        "modelVersion": "gemini-2.5-pro"})
    yield "gemini_chat", 2, compact({"candidates": [{"content": {"parts": [{"text": "first"}, {"text": "second"}]}}]})


def cloud_replies(out):
    for name, provider, body in cloud_envelopes():
        write(out, name, bytes([provider]) + body)


def provider_error(out):
    # provider index (AIProvider order: openAI, claude, gemini, ollama, llamaCpp, lmStudio), status, headers, body
    cases = [
        ("openai_429_quota", 0, 429, [("x-request-id", "req_123"), ("retry-after", "20")],
         compact({"error": {"message": "You exceeded your current quota, please check your plan and billing details.",
                            "type": "insufficient_quota", "param": None, "code": "insufficient_quota"}})),
        ("openai_401", 0, 401, [("x-request-id", "req_abc")],
         compact({"error": {"message": "Incorrect API key provided: sk-proj-abcd****wxyz.", "type": "invalid_request_error",
                            "code": "invalid_api_key"}})),
        ("claude_529", 1, 529, [("request-id", "req_011CSHoEeqs5C35K2UUqR7Fy"), ("retry-after", "  7 ")],
         compact({"type": "error", "error": {"type": "overloaded_error", "message": "Overloaded"}, "request_id": "req_011"})),
        ("claude_413", 1, 413, [], compact({"type": "error", "error": {"type": "request_too_large", "message": "Request exceeds the maximum size"}})),
        ("gemini_429", 2, 429, [("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT")],
         b'{"error":{"code":429,"message":"Resource has been exhausted (e.g. check quota).","status":"RESOURCE_EXHAUSTED"}}'),
        ("ollama_404", 3, 404, [], b'{"error":"model \'llama3.2\' not found"}'),
        ("llamacpp_503", 4, 503, [("x-request-id", "")], b'{"error":{"code":503,"message":"Loading model","type":"unavailable_error"}}'),
        ("lmstudio_400", 5, 400, [], b'{"error":"model not loaded","message":"outer"}'),
        ("html_502", 0, 502, [("content-type", "text/html")], b"<html><body>Bad gateway</body></html>"),
    ]
    for name, provider, status, headers, body in cases:
        head = "".join("%s: %s\n" % pair for pair in headers).encode() + b"\n"
        write(out, name, bytes([provider]) + struct.pack(">H", status - 400) + head + body)


def reply_inflate(out):
    for name, _, body in cloud_envelopes():
        limit = struct.pack(">H", min(0xFFFF, len(body) // 16 + 64))
        write(out, name + ".gz", bytes([0x01 | (31 << 1)]) + limit + gzip.compress(body))
        write(out, name + ".gz2", bytes([0x01]) + limit + gzip.compress(body[:200]) + gzip.compress(body[200:400]))
        write(out, name + ".zlib", bytes([0x00 | (63 << 1)]) + limit + zlib.compress(body))
        raw = zlib.compressobj(wbits=-15)
        write(out, name + ".raw", bytes([0x00 | (2 << 1)]) + limit + raw.compress(body) + raw.flush())
    # A body that unpacks a thousandfold, under a small limit.
    write(out, "bomb.gz", bytes([0x01 | (127 << 1)]) + struct.pack(">H", 64) + gzip.compress(b"\0" * 200000))


# --- intake ---------------------------------------------------------------------------------------

PDF_OBJECT = re.compile(rb"(\d+) 0 obj\s*(.*?)\s*endobj", re.S)
PDF_SEPARATOR = b"\n@@obj@@\n"


def pdf_objects(data):
    """The objects of a PDF with a classic cross-reference table, streams unpacked, in number order."""
    objects = {}
    for match in PDF_OBJECT.finditer(data):
        number, body = int(match.group(1)), match.group(2)
        at = body.find(b"stream")
        if at >= 0 and body[:at].rstrip().endswith(b">>"):
            dictionary = body[:at].rstrip()
            stream = body[at + len(b"stream"):]
            stream = stream[2:] if stream.startswith(b"\r\n") else stream[1:]
            end = stream.rfind(b"endstream")
            stream = stream[:end].rstrip(b"\r\n") if end >= 0 else stream
            # Page contents, fonts and the like unpacked; images stay packed (their pixels are
            # many and say little).
            if b"/FlateDecode" in dictionary and b"/Image" not in dictionary:
                try:
                    stream = zlib.decompress(stream)
                    dictionary = re.sub(rb"/Filter\s*/FlateDecode", b"", dictionary)
                except zlib.error:
                    pass
            dictionary = re.sub(rb"/Length\s+\d+(\s+0\s+R)?", b"", dictionary)
            body = dictionary + b"\nstream\n" + stream
        objects[number] = body
    if not objects:
        return None
    return PDF_SEPARATOR.join(objects.get(n, b"null") for n in range(1, max(objects) + 1))


def pdf_document(out):
    for name in sorted(os.listdir(fixture("intake"))):
        if name.endswith(".pdf"):
            joined = pdf_objects(read(fixture("intake", name)))
            if joined and len(joined) <= 512 * 1024:
                write(out, name.replace(".pdf", ".objects"), joined)


FIXTURE_IMAGES = ["lab-page.png", "lab-screen-q60.jpg", "lab-screen-transparent.png", "lab-screen.png",
                  "lab-small-oriented.jpg", "lab-small.heic", "lab-small.png"]


def record_images(out):
    for path_byte in range(3):
        for name in FIXTURE_IMAGES:
            write(out, "%d_%s" % (path_byte, name), bytes([path_byte]) + read(fixture("intake", name)))
    for name, text in pdf_texts():
        write(out, "3_" + name, b"\x03" + text[:6000])
    write(out, "3_lab-utf16le.txt", b"\x03" + read(fixture("intake", "lab-utf16le.txt")))
    # The lines whose spaces follow emoji drawn as images.
    write(out, "3_emoji.txt", b"\x03" + "❤️ ok\n👩‍⚕️ nurse visit\nHbA1c 5.6 % 🙂 fine\n".encode())


def profile_photo(out):
    for name in FIXTURE_IMAGES:
        write(out, name, b"\x7f" + read(fixture("intake", name)))


# --- keyring and settings -------------------------------------------------------------------------

def keyring(out):
    write(out, "vault_key", b"\x00" + bytes(range(32)))
    write(out, "vault_key_short", b"\x00" + bytes(range(31)))
    write(out, "credential_openai", b"\x00sk-proj-" + b"A1b2C3d4" * 8)
    write(out, "credential_gemini", b"\x00AIzaSyD-" + b"x" * 31)
    write(out, "credential_latin1", b"\x00caf\xe9")
    write(out, "not_found", b"\x02")
    write(out, "locked", b"\x03")
    write(out, "no_data", b"\x80")


def settings(out):
    write(out, "written", b"""[General]
orvu.appearance=dark
orvu.skin=aurora
orvu.ocrMode=tesseract
orvu.chatContextScope=allReports
orvu.ollama.connectionVerified=true
orvu.ollama.endpoint=http://127.0.0.1:11434
orvu.ollama.model=llama3.2
orvu.lm_studio.model=qwen2.5-7b-instruct
orvu.clientName=Alex Example
""")
    write(out, "legacy", b"[General]\norvu.darkMode=true\norvu.llama_cpp.connectionVerified=1\n")
    write(out, "quoted", b'[General]\norvu.clientName="A, \\"quoted\\" name"\norvu.skin=@Invalid()\n'
                         b'orvu.ocrMode=@ByteArray(tesseract)\norvu.appearance=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QSize)\n')


TARGETS = {
    "sheet_import": sheet_import,
    "xlsx_parts": xlsx_parts,
    "library_decode": library_decode,
    "validation": validation,
    "line_parser": line_parser,
    "ocr_engine_output": ocr_engine_output,
    "vault_files": vault_files,
    "cloud_replies": cloud_replies,
    "provider_error": provider_error,
    "reply_inflate": reply_inflate,
    "pdf_document": pdf_document,
    "record_images": record_images,
    "profile_photo": profile_photo,
    "keyring": keyring,
    "settings": settings,
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    for target, make in TARGETS.items():
        folder = os.path.join(root, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        make(folder)


if __name__ == "__main__":
    main()
