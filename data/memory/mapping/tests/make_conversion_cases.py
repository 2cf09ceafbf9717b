#!/usr/bin/env python3
"""Writes ConversionCases.inc: for every registered on-demand pair, a sample and a boundary value of
the source with the value the destination must receive or the error it must raise. The expected
values come from Python's decimal and datetime, not from the converters.

Run: python3 make_conversion_cases.py > ConversionCases.inc
"""
import datetime
import struct
from decimal import Decimal, ROUND_DOWN

N = [10, 2, 34, 3, 9, 4, 24, 11, 5, 12, 27, 28]
S = [1, 20, 25, 26]
B = [21, 22, 23]
DT = [6, 7, 8, 31]
INT_RANGE = {2: (-128, 127), 34: (0, 255), 3: (-32768, 32767), 9: (0, 65535),
             4: (-2**31, 2**31 - 1), 24: (0, 2**32 - 1), 11: (-2**63, 2**63 - 1)}
SIZE = {2: 1, 34: 1, 3: 2, 9: 2, 10: 2, 4: 4, 24: 4, 6: 4, 7: 4, 11: 8, 5: 8, 12: 8, 27: 8, 8: 8,
        28: 34, 31: 16}
FMT = {2: '<b', 34: '<B', 3: '<h', 9: '<H', 10: '<h', 4: '<i', 24: '<I', 11: '<q', 6: '<i', 7: '<i',
       5: '<d', 12: '<d', 27: '<q', 8: '<d'}
EPOCH = datetime.date(1, 1, 1).toordinal()  # day 1
MS_DAY = 86400000


def pairs():
    out = []
    for s in [10, 2, 34, 3, 9, 4, 24, 11, 5, 12]:
        out += [(s, d) for d in N if d != s] + [(s, d) for d in S + B]
    for s in [27, 28]:
        out += [(s, d) for d in N + S + B]
    for s in [6, 7]:
        out += [(s, d) for d in [8, 31] + S + B]
    out += [(8, d) for d in [6, 7, 31] + S + B]
    out += [(31, d) for d in [6, 7, 8] + S + B]
    for s in [1, 25, 20, 26]:
        out += [(s, d) for d in N + DT + S + B + [29]]
    out += [(14, d) for d in [1, 25, 20, 26, 30]]
    out += [(30, d) for d in [1, 25, 20, 26, 14]]
    out += [(13, d) for d in [1, 20, 25, 26, 14, 30]]
    for s in [21, 22, 23]:
        out += [(s, d) for d in N + DT + S + B]
    out += [(29, d) for d in S]
    assert len(out) == 441
    return out


def float_text(x):
    """General format, 15 significant digits, as the runtime's float text."""
    if x == 0:
        return '0'
    m = Decimal(format(x, '.15g')).normalize()
    sign, digits, exp = m.as_tuple()
    n = len(digits)
    pos = n + exp  # digits before the point
    if pos > 15 or pos < -4:
        mant = ''.join(map(str, digits))
        mant = mant[0] + ('.' + mant[1:] if len(mant) > 1 else '')
        e = pos - 1
        return ('-' if sign else '') + mant + 'E' + ('-' if e < 0 else '') + str(abs(e))
    return ('-' if sign else '') + format(abs(m), 'f')


def dec_text(v):
    v = v.normalize() if v != v.to_integral_value() else v.quantize(Decimal(1))
    t = format(v, 'f')
    return '0' if t in ('-0', '0') else t


class Value:
    """A source value: the exact number, or a date-time, or text, or bytes."""

    def __init__(self, kind, v):
        self.kind, self.v = kind, v


def source_value(s, which):
    sample = which == 'sample'
    if s in INT_RANGE:
        lo, hi = INT_RANGE[s]
        v = {2: -100, 34: 200, 3: -30000, 9: 60000, 4: 100000, 24: 3000000000, 11: 10**12}[s] if sample else \
            (hi if s in (2, 34, 9, 24) else lo)
        return ('i:%d' % v, Value('num', Decimal(v)))
    if s == 10:
        v = -1 if sample else 1
        return ('i:%d' % v, Value('bool', v))
    if s in (5, 12):
        v = 12.5 if sample else 2.5e-5
        return ('f:%r' % v, Value('float', v))
    if s == 27:
        raw = -123456 if sample else 2**63 - 1
        return ('c:%d' % raw, Value('num', Decimal(raw) / 10000))
    if s == 28:
        t = '123.45' if sample else '99999999999999999999.5'
        return ('b:' + t, Value('num', Decimal(t)))
    stamp = datetime.datetime(2024, 2, 29, 13, 45, 30, 250000) if sample else datetime.datetime(1, 1, 1)
    day = stamp.date().toordinal() - EPOCH + 1
    ms = ((stamp.hour * 60 + stamp.minute) * 60 + stamp.second) * 1000 + stamp.microsecond // 1000
    if s == 6:
        return ('d:%d' % day, Value('ts', (day, 0)))
    if s == 7:
        return ('t:%d' % ms, Value('ts', (693594, ms)))
    if s == 8:
        return ('dt:%d' % (day * MS_DAY + ms), Value('ts', (day, ms)))
    if s == 31:
        st = datetime.datetime(9999, 12, 31, 23, 59, 59, 999000) if not sample else stamp
        d2 = st.date().toordinal() - EPOCH + 1
        m2 = ((st.hour * 60 + st.minute) * 60 + st.second) * 1000 + st.microsecond // 1000
        return ('s:%d,%d,%d,%d,%d,%d,%d' % (st.year, st.month, st.day, st.hour, st.minute, st.second,
                                            st.microsecond // 1000), Value('ts', (d2, m2)))
    if s in S:
        t = ' 42 ' if sample else '4x'
        return ('a:' + t, Value('text', t))
    if s == 29:
        t = '{0123ABCD-4567-89AB-CDEF-0123456789AB}' if sample else '{00000000-0000-0000-0000-000000000000}'
        return ('a:' + t, Value('text', t))
    if s in (13, 14, 30):
        t = 'memo text' if sample else ''
        return ('a:' + t, Value('lob', t))
    if s in B:
        b = bytes(range(1, 9)) if sample else b'AB\x00'
        return ('x:' + b.hex(), Value('bytes', b))
    raise ValueError(s)


def err(m):
    return 'E:' + m


def to_int(v, d):
    """Numeric source value to an integer destination."""
    if v.kind == 'bool':
        lo, hi = INT_RANGE[d]
        return 'I:%d' % (v.v if lo <= v.v <= hi else (-1 if lo < 0 or d == 11 else hi))
    if v.kind == 'float':
        if v.v != int(v.v):
            return err('Value cannot be converted: ' + float_text(v.v))
        n = int(v.v)
    else:
        x = v.v
        if x != x.to_integral_value():
            return err('Value cannot be converted: ' + (float_text(float(x)) if CUR else dec_text(x)))
        n = int(x)
        if not -2**63 <= n < 2**63:
            return err('Value is out of range: ' + dec_text(x))
    lo, hi = INT_RANGE[d]
    if not lo <= n <= hi:
        return err('Value is out of range: %d' % n)
    return 'I:%d' % n


CUR = False


def expect(s, d, v):
    global CUR
    CUR = s == 27
    if v.kind in ('num', 'bool', 'float'):
        if d in INT_RANGE:
            return to_int(v, d)
        if d == 10:
            if v.kind == 'bool':
                return 'I:%d' % (-1 if v.v else 0)
            if v.kind == 'float':
                return 'I:%d' % (-1 if int(v.v) != 0 else 0)
            r = to_int(v, 11)
            if r.startswith('E:') and 'cannot' in r:
                return r
            x = v.v.to_integral_value(rounding=ROUND_DOWN)
            return 'I:%d' % (-1 if x != 0 else 0)
        num = Decimal(v.v) if v.kind == 'bool' else (Decimal(repr(v.v)) if v.kind == 'float' else v.v)
        if d in (5, 12):
            return 'F:' + repr(float(num)) if v.kind != 'float' else 'F:' + repr(v.v)
        if d == 27:
            if v.kind == 'float':
                p = v.v * 10000.0
                if p != int(p):
                    return err('Value cannot be converted: ' + float_text(v.v))
                return 'C:%d' % int(p)
            if s == 11 and abs(num) > 922337203685477:
                return err('Value is out of range: %d' % num)
            if num.as_tuple().exponent < -4 and num != num.quantize(Decimal('0.0001')):
                return err('Value cannot be converted: ' + dec_text(num))
            raw = int(num * 10000)
            if not -2**63 <= raw < 2**63:
                return err('Value is out of range: ' + dec_text(num))
            return 'C:%d' % raw
        if d == 28:
            if v.kind == 'float':
                return 'B:' + dec_text(Decimal(format(v.v, '.15g')))
            return 'B:' + dec_text(num)
        if d in S:
            if v.kind == 'bool':
                t = 'True' if v.v else 'False'
            elif v.kind == 'float':
                t = float_text(v.v)
            elif s == 27:
                t = float_text(float(v.v))
            elif s == 28:
                t = dec_text(v.v)
            else:
                t = str(int(v.v))
            return 'T:' + t
        if d in B:
            return 'X:' + SRC_BYTES.hex()
    if v.kind == 'ts':
        day, ms = v.v
        if d == 6:
            return 'I:%d' % day
        if d == 7:
            return 'I:%d' % ms
        if d == 8:
            return 'F:' + repr(float(day * MS_DAY + ms))
        if d == 31:
            dd = datetime.date.fromordinal(day - 1 + EPOCH)
            return 'S:%d,%d,%d,%d,%d,%d,%d' % (dd.year, dd.month, dd.day, ms // 3600000, ms // 60000 % 60,
                                               ms // 1000 % 60, ms % 1000)
        if d in S:
            # Locale text: the harness renders the expected day and time with the platform's formats.
            return 'L:%s:%d:%d' % ({6: 'date', 7: 'time', 8: 'datetime', 31: 'sql'}[s], day, ms)
        if d in B:
            return 'X:' + SRC_BYTES.hex()
    if v.kind in ('text', 'lob'):
        t = v.v
        if d in S:
            return 'T:' + t
        if d in (13, 14, 30):
            return 'P:'
        if d in B:
            return 'X:' + (t.encode('utf-16-le') if s in (25, 26) else t.encode()).hex()
        if d == 29:
            g = t
            if len(g) > 1:
                g = ('' if g.startswith('{') else '{') + g + ('' if g.endswith('}') else '}')
            g = g.strip()
            import re
            if not re.fullmatch(r'\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}', g):
                return err(t + ' is an invalid GUID value')
            return 'T:' + g.upper()
        st = t.strip()
        if d in DT:
            return err(t + ' is an invalid date or time value') if st == '4x' else 'L:parse'
        if d in INT_RANGE:
            try:
                n = int(st)
            except ValueError:
                return err(t + ' is an invalid integer value')
            return to_int(Value('num', Decimal(n)), d)
        if d == 10:
            try:
                return 'I:%d' % (-1 if float(st) != 0 else 0)
            except ValueError:
                return err(t + ' is an invalid boolean value')
        try:
            num = Decimal(st)
        except Exception:
            return err(t + ' is an invalid numeric value')
        if d in (5, 12):
            return 'F:' + repr(float(num))
        if d == 27:
            return 'C:%d' % int(num * 10000)
        return 'B:' + dec_text(num)
    if v.kind == 'bytes':
        b = v.v
        data = b
        if d in S:
            if d in (25, 26):
                if s == 21:
                    units = [b[i:i + 2] for i in range(0, len(b) // 2 * 2, 2)]
                    while units and units[-1] == b'\x00\x00':
                        units.pop()
                    return 'W:' + b''.join(units).hex()
                return 'W:' + b[:len(b) // 2 * 2].hex()
            if s == 21:
                data = b.rstrip(b'\x00')
            # Zero-terminated: a reader of the text stops at an inner zero byte.
            return 'A:' + data.split(b'\x00')[0].hex()
        if d in B:
            return 'X:' + b.hex()
        size = SIZE[d]
        if len(b) != size:
            return err('Binary value is too long' if s != 21 and d == 2 else 'Invalid binary value')
        return 'R:' + b.hex()
    raise ValueError((s, d, v.kind))


SRC_BYTES = b''


def form_bytes(s, described):
    kind, _, text = described.partition(':')
    if kind == 'i':
        return struct.pack(FMT[s], int(text))
    if kind == 'f':
        return struct.pack('<d', float(text))
    if kind == 'c':
        return struct.pack('<q', int(text))
    if kind in ('d', 't'):
        return struct.pack('<i', int(text))
    if kind == 'dt':
        return struct.pack('<d', float(text))
    if kind == 's':
        f = [int(x) for x in text.split(',')]
        return struct.pack('<hHHHHHI', *f)
    return None  # BCD: the harness compares its own source bytes


def main():
    global SRC_BYTES
    print('// Generated by make_conversion_cases.py: do not edit.')
    for s, d in pairs():
        for which in ('sample', 'boundary'):
            described, v = source_value(s, which)
            SRC_BYTES = form_bytes(s, described) or b''
            e = expect(s, d, v)
            if s == 28 and d in B:
                e = 'X:source'
            print('{%d, %d, "%s", "%s"},' % (s, d, described.replace('"', '\\"'), e.replace('"', '\\"')))


main()
