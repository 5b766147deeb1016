#!/usr/bin/env python3
"""Writes an encrypted file in the layout the decryptor reads, for the tests.

Reads a JSON request on standard input and prints the encrypted file. The
request names the format, the plaintext data (in document order), the keys
and the encryption rules; see encrypted_files.h for the fields. X25519 age
keys are wrapped by the age program, passphrases by the scrypt recipient
written here, PGP keys by gpg, and "AWS KMS" keys by a stand-in that only
the tests' fake KMS client undoes (the data key XOR 0x5a) or, on request, by
the fake AWS endpoint's ciphertext form (tests/aws/fake_aws.py).
"""
import base64
import hashlib
import json
import os
import re
import subprocess
import sys

from cryptography.hazmat.primitives import hashes, hmac
from cryptography.hazmat.primitives.ciphers.aead import AESGCM, ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.kdf.scrypt import Scrypt


def b64(data):
    return base64.b64encode(data).decode()


def b64raw(data):
    return base64.b64encode(data).decode().rstrip("=")


# ---- values -------------------------------------------------------------

def go_float(v):
    text = repr(float(v))
    if "e" in text or "E" in text:
        text = format(v, "f").rstrip("0").rstrip(".")
    if text.endswith(".0"):
        text = text[:-2]
    return text


def value_bytes(v):
    """The bytes a value is encrypted as and adds to the MAC."""
    if isinstance(v, bool):
        return ("True" if v else "False").encode(), "bool"
    if isinstance(v, int):
        return str(v).encode(), "int"
    if isinstance(v, float):
        return go_float(v).encode(), "float"
    if isinstance(v, Comment):
        return v.text.encode(), "comment"
    if isinstance(v, bytes):
        return v, "str"
    return v.encode(), "str"


def encrypt_value(v, key, ad):
    plain, kind = value_bytes(v)
    if plain == b"" and kind in ("str", "bytes"):
        return ""
    iv = os.urandom(32)
    sealed = AESGCM(key).encrypt(iv, plain, ad.encode())
    return "ENC[AES256_GCM,data:%s,iv:%s,tag:%s,type:%s]" % (b64(sealed[:-16]), b64(iv), b64(sealed[-16:]), kind)


class Comment:
    def __init__(self, text):
        self.text = text


class Rules:
    def __init__(self, req):
        self.unencrypted_suffix = req.get("unencrypted_suffix", "_unencrypted")
        self.encrypted_suffix = req.get("encrypted_suffix", "")
        self.encrypted_regex = req.get("encrypted_regex", "")
        self.mac_only_encrypted = req.get("mac_only_encrypted", False)
        if self.encrypted_suffix or self.encrypted_regex:
            self.unencrypted_suffix = req.get("unencrypted_suffix", "")

    def encrypted(self, path):
        enc = True
        if self.unencrypted_suffix and any(p.endswith(self.unencrypted_suffix) for p in path):
            enc = False
        if self.encrypted_suffix:
            enc = any(p.endswith(self.encrypted_suffix) for p in path)
        if self.encrypted_regex:
            enc = any(re.search(self.encrypted_regex, p) for p in path)
        return enc


def encrypt_tree(node, path, key, rules, mac):
    """Pairs lists (dotenv, ini) and dicts are maps; comments are Comment items."""
    if isinstance(node, dict):
        return {k: encrypt_tree(v, path + [k], key, rules, mac) for k, v in node.items()}
    if isinstance(node, PairList):
        out = PairList()
        for k, v in node:
            if isinstance(k, Comment):
                text = encrypt_value(k, key, ":".join(path) + ":") if rules.encrypted(path) else k.text
                out.append((Comment(text), None))
            else:
                out.append((k, encrypt_tree(v, path + [k], key, rules, mac)))
        return out
    if isinstance(node, list):
        return [encrypt_tree(v, path, key, rules, mac) for v in node]
    if node is None:
        return None
    enc = rules.encrypted(path)
    if node is not None and (enc or not rules.mac_only_encrypted):
        mac.update(value_bytes(node)[0])
    if not enc:
        return node
    return encrypt_value(node, key, "".join(p + ":" for p in path))


class PairList(list):
    pass


def to_pairs(items):
    out = PairList()
    for k, v in items:
        out.append((Comment(v), None) if k == "#" else (k, v))
    return out


# ---- keys ---------------------------------------------------------------

def age_x25519(recipients, secret):
    args = ["age", "-a"]
    for r in recipients:
        args += ["-r", r]
    return subprocess.run(args, input=secret, capture_output=True, check=True).stdout.decode()


def age_scrypt(passphrase, secret, log_n=10):
    """An age file with one scrypt recipient, armored."""
    file_key = os.urandom(16)
    salt = os.urandom(16)
    wrap = Scrypt(salt=b"age-encryption.org/v1/scrypt" + salt, length=32, n=1 << log_n, r=8, p=1).derive(
        passphrase.encode())
    body = ChaCha20Poly1305(wrap).encrypt(b"\0" * 12, file_key, None)
    header = "age-encryption.org/v1\n-> scrypt %s %d\n%s\n---" % (b64raw(salt), log_n, b64raw(body))
    mac_key = HKDF(hashes.SHA256(), 32, b"", b"header").derive(file_key)
    h = hmac.HMAC(mac_key, hashes.SHA256())
    h.update(header.encode())
    binary = (header + " " + b64raw(h.finalize()) + "\n").encode()
    nonce = os.urandom(16)
    payload_key = HKDF(hashes.SHA256(), 32, nonce, b"payload").derive(file_key)
    binary += nonce + ChaCha20Poly1305(payload_key).encrypt(b"\0" * 11 + b"\1", secret, None)
    text = b64(binary)
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    return "-----BEGIN AGE ENCRYPTED FILE-----\n" + "\n".join(lines) + "\n-----END AGE ENCRYPTED FILE-----\n"


def pgp(fingerprint, gnupghome, secret):
    args = ["gpg", "--homedir", gnupghome, "--batch", "--quiet", "--trust-model", "always", "--armor",
            "--encrypt", "-r", fingerprint]
    return subprocess.run(args, input=secret, capture_output=True, check=True).stdout.decode()


def kms_sealed(k, secret):
    """The data key as the tests' fake KMS client undoes it, or, when the
    entry names "fake_aws_key", as the fake AWS endpoint decrypts it for
    that key."""
    if "fake_aws_key" not in k:
        return b64(bytes(b ^ 0x5a for b in secret))
    sealed = {"key": k["fake_aws_key"], "plaintext": b64(secret), "context": k.get("context", {})}
    return b64(b"fakekms:" + json.dumps(sealed).encode())


def key_group(wanted, secret, req):
    group = {}
    if wanted.get("kms"):
        group["kms"] = []
        for k in wanted["kms"]:
            entry = {"arn": k["arn"], "created_at": "2024-05-01T10:00:00Z",
                     "enc": kms_sealed(k, secret), "aws_profile": k.get("aws_profile", "")}
            if k.get("role"):
                entry["role"] = k["role"]
            if k.get("context"):
                entry["context"] = k["context"]
            group["kms"].append(entry)
    for other in ("gcp_kms", "hc_vault"):
        if wanted.get(other):
            group[other] = wanted[other]
    if wanted.get("age"):
        armored = age_x25519(wanted["age"], secret)
        group["age"] = [{"recipient": r, "enc": armored} for r in wanted["age"]]
    if wanted.get("age_passphrase"):
        group.setdefault("age", []).append({"recipient": "passphrase", "enc": age_scrypt(wanted["age_passphrase"], secret)})
    if wanted.get("pgp"):
        group["pgp"] = [{"created_at": "2024-05-01T10:00:00Z", "enc": pgp(fp, req["gnupghome"], secret), "fp": fp}
                        for fp in wanted["pgp"]]
    return group


def gf_mul(a, b):
    r = 0
    while b:
        if b & 1:
            r ^= a
        a = ((a << 1) ^ 0x1b) & 0xff if a & 0x80 else a << 1
        b >>= 1
    return r


def shamir_split(secret, parts, threshold):
    xs = list(range(1, 256))
    import random
    random.SystemRandom().shuffle(xs)
    xs = xs[:parts]
    shares = [bytearray() for _ in range(parts)]
    for byte in secret:
        coeffs = [byte] + list(os.urandom(threshold - 1))
        for i, x in enumerate(xs):
            y, power = 0, 1
            for c in coeffs:
                y ^= gf_mul(c, power)
                power = gf_mul(power, x)
            shares[i].append(y)
    return [bytes(s) + bytes([x]) for s, x in zip(shares, xs)]


# ---- writers ------------------------------------------------------------

PLAIN = re.compile(r"^[A-Za-z][A-Za-z0-9_./:\[\],=+\-@]*$")


def yaml_scalar(v):
    if v is None:
        return "null"
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return str(v)
    if PLAIN.match(v) and v.lower() not in ("true", "false", "null", "yes", "no") and not v.endswith(":"):
        return v
    return json.dumps(v, ensure_ascii=False)


def yaml_lines(node, indent):
    pad = " " * indent
    out = []
    if isinstance(node, dict):
        for k, v in node.items():
            if isinstance(v, str) and "\n" in v:
                out.append("%s%s: |%s" % (pad, yaml_scalar(k), "" if v.endswith("\n") else "-"))
                out += [pad + "    " + line if line else "" for line in v.rstrip("\n").split("\n")]
            elif isinstance(v, (dict, list)) and v:
                out.append("%s%s:" % (pad, yaml_scalar(k)))
                out += yaml_lines(v, indent + 4)
            elif isinstance(v, (dict, list)):
                out.append("%s%s: %s" % (pad, yaml_scalar(k), "{}" if isinstance(v, dict) else "[]"))
            else:
                out.append("%s%s: %s" % (pad, yaml_scalar(k), yaml_scalar(v)))
    else:
        for item in node:
            if isinstance(item, (dict, list)) and item:
                inner = yaml_lines(item, indent + 2)
                out.append(pad + "- " + inner[0][indent + 2:])
                out += inner[1:]
            else:
                out.append(pad + "- " + yaml_scalar(item))
    return out


def flatten(node, prefix, out):
    if isinstance(node, dict):
        for k, v in node.items():
            flatten(v, prefix + ("__map_" if prefix else "") + k, out)
    elif isinstance(node, list):
        for i, v in enumerate(node):
            flatten(v, prefix + "__list_" + str(i), out)
    else:
        out.append((prefix, "true" if node is True else "false" if node is False else str(node)))
    return out


def write(fmt, tree, metadata):
    if fmt in ("json", "binary"):
        doc = dict(tree)
        doc["sops"] = metadata
        return json.dumps(doc, indent=4, ensure_ascii=False) + "\n"
    if fmt == "yaml":
        doc = dict(tree)
        doc["sops"] = metadata
        return "\n".join(yaml_lines(doc, 0)) + "\n"
    if fmt == "dotenv":
        lines = []
        for k, v in tree:
            lines.append("#" + k.text if isinstance(k, Comment) else "%s=%s" % (k, v.replace("\n", "\\n")))
        for k, v in flatten(metadata, "", []):
            lines.append("sops_%s=%s" % (k, v.replace("\n", "\\n")))
        return "\n".join(lines) + "\n"
    if fmt == "ini":
        out = []
        for section, items in tree.items():
            out.append("[%s]" % section)
            for k, v in items:
                out.append("; " + k.text if isinstance(k, Comment) else "%s = %s" % (k, v))
            out.append("")
        out.append("[sops]")
        for k, v in flatten(metadata, "", []):
            out.append("%s = %s" % (k, '"""' + v + '"""' if "\n" in v else v))
        return "\n".join(out) + "\n"
    raise SystemExit("unknown format " + fmt)


def main():
    req = json.load(sys.stdin, object_pairs_hook=dict)
    fmt = req["format"]
    data = req["data"]
    if fmt == "binary":
        data = {"data": base64.b64decode(req["data_base64"]) if "data_base64" in req else data}
    elif fmt == "dotenv":
        data = to_pairs(data)
    elif fmt == "ini":
        data = {section: to_pairs(items) for section, items in data.items()}
    key = os.urandom(32)
    rules = Rules(req)
    mac = hashlib.sha512()
    encrypted = encrypt_tree(data, [], key, rules, mac)
    lastmodified = req.get("lastmodified", "2024-05-01T10:00:00Z")
    mac_ad = re.sub(r"\.\d+", "", lastmodified).replace("+00:00", "Z")
    mac_text = mac.hexdigest().upper()
    if "wrong_mac" in req:
        mac_text = hashlib.sha512(b"something else").hexdigest().upper()
    metadata = {}
    groups = req.get("key_groups")
    if groups:
        threshold = req.get("shamir_threshold", len(groups))
        parts = shamir_split(key, len(groups), threshold) if len(groups) > 1 else [key]
        metadata["key_groups"] = [key_group(g, p, req) for g, p in zip(groups, parts)]
        if len(groups) > 1 and "shamir_threshold" in req:
            metadata["shamir_threshold"] = threshold
    else:
        metadata.update(key_group(req, key, req))
    metadata["lastmodified"] = lastmodified
    metadata["mac"] = encrypt_value(mac_text, key, mac_ad)
    for field in ("unencrypted_suffix", "encrypted_suffix", "encrypted_regex"):
        if getattr(rules, field):
            metadata[field] = getattr(rules, field)
    if rules.mac_only_encrypted:
        metadata["mac_only_encrypted"] = True
    metadata["version"] = "3.9.0"
    sys.stdout.write(write(fmt, encrypted, metadata))


if __name__ == "__main__":
    main()
