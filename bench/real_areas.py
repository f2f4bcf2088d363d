"""File areas shaped like real ones, for the benchmarks.

Real areas mix DOS names (8.3, in capitals) with long names that carry
several dots, dashes and blanks ("linux-6.1.23-src.tar.gz", "Fido Tech
Standards 2019.pdf"); about 45 in a hundred are long.  Uniform names such as
FILE123.ZIP flatter the scan: their first bytes and their name ends repeat,
so the quick line tests turn most lines away at once.
"""
import os

SHORT_STEMS = ["NL", "ND", "PKZ", "FD", "BNK", "ARJ", "LHA", "UUE", "GEO", "TXT",
               "FIDO", "ECHO", "PNT", "MAIL", "NEWS", "GAME", "UTIL", "DOC", "PIC", "SND"]
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
SHORT_EXTS = ["ZIP", "ARJ", "LZH", "RAR", "EXE", "TXT", "DOC", "GIF", "A42", "Z13", "7Z", "TGZ"]
WORDS = ["linux", "Fido", "tech", "standards", "binkd", "release", "src", "notes", "Manual",
         "guide", "debian", "amd64", "i386", "win32", "patch", "update", "backup", "Nodelist",
         "archive", "collection", "music", "photo", "Tools", "crashmail", "tosser", "editor"]
LONG_EXTS = ["tar.gz", "tar.xz", "zip", "pdf", "txt", "deb", "rpm", "7z", "iso", "tar.bz2"]


def file_name(i):
    """A different name for every i: 55 in a hundred DOS names, the others
    long ones with dots, dashes and blanks."""
    if i % 100 < 55:
        stem = SHORT_STEMS[i % len(SHORT_STEMS)]
        code, n = "", i * 2654435761 % 36**(8 - len(stem))
        while len(code) < 8 - len(stem):
            code, n = DIGITS[n % 36] + code, n // 36
        return "%s%s.%s" % (stem, code, SHORT_EXTS[(i // 7) % len(SHORT_EXTS)])
    a = WORDS[i % len(WORDS)]
    b = WORDS[(i // len(WORDS)) % len(WORDS)]
    c = WORDS[(i // 677) % len(WORDS)]
    version = "%d.%d.%d" % (i % 9, (i // 9) % 30, i // 270 % 100)
    ext = LONG_EXTS[(i // 3) % len(LONG_EXTS)]
    shape = i % 4
    if shape == 0:
        return "%s-%s-%s.%s" % (a, version, b, ext)
    if shape == 1:
        return "%s %s %s %d.%s" % (a.capitalize(), b, c, 1990 + i % 35, ext)
    if shape == 2:
        return "%s_%s-%s.%s.%s" % (a, b, version, c, ext)
    return "%s.%s-%s (%d).%s" % (a, b, version, i % 97, ext)


def write_index(base, areas_root, file_count, dir_count, extra_lines=()):
    """NAMES.KLT and DIRS.KLT of |file_count| names over |dir_count| real
    directories below |areas_root| (created, but empty: the scan does not
    need the files, only the hits do)."""
    os.makedirs(base, exist_ok=True)
    for d in range(dir_count):
        os.makedirs(os.path.join(areas_root, "area%05d" % (d + 1)), exist_ok=True)
    per_dir = max(1, file_count // dir_count)
    with open(os.path.join(base, "NAMES.KLT"), "wb") as names:
        for line in extra_lines:
            names.write(line.encode())
        chunk = []
        for i in range(file_count):
            directory = min(i // per_dir + 1, dir_count)
            size = 1000 + i * 79193 % 900000000
            chunk.append("%s;%d;%d ;\r\n" % (file_name(i), directory, size))
            if len(chunk) == 10000:
                names.write("".join(chunk).encode())
                chunk = []
        names.write("".join(chunk).encode())
    with open(os.path.join(base, "DIRS.KLT"), "wb") as dirs:
        dirs.write("".join(os.path.join(areas_root, "area%05d" % (d + 1)) + "/\r\n"
                           for d in range(dir_count)).encode())


def make_file(path, size):
    """A real file of |size| bytes, sparse so that making it costs nothing."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fd = os.open(path, os.O_CREAT | os.O_WRONLY | os.O_TRUNC, 0o644)
    os.ftruncate(fd, size)
    os.close(fd)


def make_tree(root, file_count, area_count):
    """|file_count| real files spread over |area_count| areas (a name that
    comes twice in one area is one file); the directories, as a directory
    list names them, and the number of files made."""
    areas = [os.path.join(root, "area%05d" % (a + 1)) for a in range(area_count)]
    made = set()
    for i in range(file_count):
        path = os.path.join(areas[i % area_count], file_name(i))
        make_file(path, 1000 + i * 7919 % 3000000)
        made.add(path)
    return [a + "/" for a in areas], len(made)
