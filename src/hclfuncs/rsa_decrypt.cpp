// RSA PKCS#1 v1.5 decryption with private keys in PEM (PKCS#1, PKCS#8) or OpenSSH form.
#include "hclfuncs/rsa_decrypt.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "hclfuncs/bytes.h"
#include "hclfuncs/function_helpers.h"

namespace cw::hclfuncs {

namespace {

// Deleter so a Pkey owns its EVP_PKEY and frees it when the holder goes out of scope.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// BN_clear_free zeroes the number before freeing it, which matters because these hold primes and
// private exponents.
struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// A parsed key, or the reference's message for why there is none.
struct KeyResult {
  // Null exactly when parsing failed; decrypt tests this pointer, not error, to decide.
  Pkey key;
  std::string error;
};

// Every parser error path returns through this, so key is null whenever error is set.
KeyResult keyError(std::string message) { return KeyResult{nullptr, std::move(message)}; }

// The reference names the Go type of a key that is not RSA.
std::string wrongKeyType(int baseId) {
  // Any base id other than Ed25519 or DSA, EC included, falls through to the ECDSA name; decrypt
  // also sends unexpected non-RSA ids here.
  const char* goType = "*ecdsa.PrivateKey";
  if (baseId == EVP_PKEY_ED25519) goType = "*ed25519.PrivateKey";
  if (baseId == EVP_PKEY_DSA) goType = "*dsa.PrivateKey";
  return std::string("invalid private key type %!t(") + goType + "=&{...})";
}

// Whether the outermost DER element claims more bytes than there are.
bool derTruncated(const unsigned char* der, size_t len) {
  // Fewer than two bytes cannot hold a tag and a length, so the data counts as truncated.
  if (len < 2) return true;
  size_t i = 1;
  // Byte 0 is the tag; byte 1 is either a short length below 0x80 or, with the high bit set, a
  // count of length bytes that follow.
  size_t declared = der[i++];
  if (declared & 0x80) {
    size_t n = declared & 0x7f;
    // A long form with zero bytes, more than four bytes or bytes past the end counts as truncated.
    // Example: 30 82 01 0A has two length bytes.
    if (n == 0 || n > 4 || i + n > len) return true;
    declared = 0;
    // The length bytes are read big-endian; the example gives 0x01, then 0x010A = 266.
    for (size_t k = 0; k < n; ++k) declared = (declared << 8) | der[i++];
  }
  // The example header is 4 bytes, so a 200-byte buffer gives 4 + 266 > 200 and is reported
  // truncated.
  return i + declared > len;
}

// EVP_PKEY_NONE selects PKCS#8 auto-detection; any other id parses that algorithm's own DER
// structure.
KeyResult derKey(int pkeyType, const unsigned char* der, long len) {
  // The d2i calls advance the pointer they receive, so a copy keeps der at the start for
  // derTruncated.
  const unsigned char* p = der;
  EVP_PKEY* key = pkeyType == EVP_PKEY_NONE ? d2i_AutoPrivateKey(nullptr, &p, len)
                                            : d2i_PrivateKey(pkeyType, nullptr, &p, len);
  if (key == nullptr) {
    // Runs only after a failed parse, to pick between the two messages; well-formed DER of the
    // wrong structure gets the generic one.
    if (derTruncated(der, static_cast<size_t>(len))) {
      return keyError("invalid ASN1 data in the given private key: data truncated");
    }
    return keyError("invalid private key: x509: failed to parse private key");
  }
  // Non-RSA keys succeed here; decrypt rejects them afterwards by base id.
  return KeyResult{Pkey(key), {}};
}

// Reader of the length-prefixed fields of an OpenSSH key blob.
struct SshReader {
  std::string_view data;
  // Failure is sticky: once any read runs short this stays false, so callers make several reads
  // and test ok once.
  bool ok = true;

  std::optional<uint32_t> u32() {
    if (data.size() < 4) {
      ok = false;
      return std::nullopt;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(data[i]);
    data.remove_prefix(4);
    return v;
  }
  std::string_view str() {
    auto n = u32();
    // An oversized length prefix fails the read after the prefix itself has been consumed.
    if (!n || data.size() < *n) {
      ok = false;
      return {};
    }
    std::string_view s = data.substr(0, *n);
    data.remove_prefix(*n);
    return s;
  }
  // After a failed str the input is empty, so callers must check ok as well as the pointer.
  Bn mpint() {
    std::string_view s = str();
    return Bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()), nullptr));
  }
};

// OpenSSH keys carry n, e, d, iqmp, p and q but no CRT exponents, so d mod (p-1) and d mod (q-1)
// are derived here. Example: p = 11, q = 13, d = 103 give dmp1 = 3 and dmq1 = 7.
KeyResult rsaFromParts(Bn n, Bn e, Bn d, Bn p, Bn q, Bn iqmp) {
  BN_CTX* ctx = BN_CTX_new();
  Bn one(BN_new()), pm1(BN_new()), qm1(BN_new()), dmp1(BN_new()), dmq1(BN_new());
  bool ok = ctx && one && pm1 && qm1 && dmp1 && dmq1 && BN_one(one.get()) && BN_sub(pm1.get(), p.get(), one.get()) &&
            BN_sub(qm1.get(), q.get(), one.get()) && BN_mod(dmp1.get(), d.get(), pm1.get(), ctx) &&
            BN_mod(dmq1.get(), d.get(), qm1.get(), ctx);
  BN_CTX_free(ctx);
  // BN_mod fails on a zero modulus, so a factor equal to 1 ends up here.
  if (!ok) return keyError("invalid private key: ssh: malformed OpenSSH key");
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  // params stays null if any push fails, which becomes the malformed-key error below.
  if (bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get()) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get()) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d.get()) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get()) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get()) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp.get())) {
    params = OSSL_PARAM_BLD_to_param(bld);
  }
  OSSL_PARAM_BLD_free(bld);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  if (params && pctx && EVP_PKEY_fromdata_init(pctx) == 1) {
    // EVP_PKEY_KEYPAIR imports both the public and the private parts.
    if (EVP_PKEY_fromdata(pctx, &key, EVP_PKEY_KEYPAIR, params) != 1) key = nullptr;
  }
  EVP_PKEY_CTX_free(pctx);
  OSSL_PARAM_free(params);
  if (key == nullptr) return keyError("invalid private key: ssh: malformed OpenSSH key");
  return KeyResult{Pkey(key), {}};
}

KeyResult openSshKey(std::string_view blob) {
  // The magic includes its terminating NUL, hence the explicit length of 15.
  static constexpr std::string_view kMagic("openssh-key-v1\0", 15);
  if (blob.substr(0, kMagic.size()) != kMagic) return keyError("invalid private key: ssh: invalid openssh private key format");
  // The fields that follow the magic are the cipher name, KDF name, KDF options, key count, public
  // key and private section.
  SshReader r{blob.substr(kMagic.size())};
  std::string_view cipher = r.str();
  std::string_view kdf = r.str();
  r.str();  // kdf options
  auto count = r.u32();
  r.str();  // public key
  std::string_view priv = r.str();
  // Checked before cipher, kdf or count are trusted, since failed reads leave them empty or
  // nullopt.
  if (!r.ok) return keyError("invalid private key: ssh: malformed OpenSSH key");
  if (cipher != "none" || kdf != "none") return keyError("invalid private key: ssh: this private key is passphrase protected");
  if (!count || *count != 1) return keyError("invalid private key: ssh: multi-key files are not supported");
  SshReader k{priv};
  // The private section opens with two check integers that must be equal.
  auto check1 = k.u32();
  auto check2 = k.u32();
  // k.ok is tested first, so both dereferences happen only after successful reads.
  if (!k.ok || *check1 != *check2) return keyError("invalid private key: ssh: malformed OpenSSH key");
  std::string_view type = k.str();
  if (type == "ssh-ed25519") return keyError(wrongKeyType(EVP_PKEY_ED25519));
  if (type != "ssh-rsa") return keyError("invalid private key: ssh: unhandled key type");
  // The fields are read in the order n, e, d, iqmp, p, q; the call below passes p and q before
  // iqmp.
  Bn n = k.mpint(), e = k.mpint(), d = k.mpint(), iqmp = k.mpint(), p = k.mpint(), q = k.mpint();
  if (!k.ok || !n || !e || !d || !iqmp || !p || !q) return keyError("invalid private key: ssh: malformed OpenSSH key");
  return rsaFromParts(std::move(n), std::move(e), std::move(d), std::move(p), std::move(q), std::move(iqmp));
}

KeyResult parsePrivateKey(std::string_view text) {
  // The first PEM block decides; text around it is ignored.
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  if (bio == nullptr) return keyError("invalid private key: ssh: no key found");
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* der = nullptr;
  long len = 0;
  // Text before the first PEM block is skipped. Empty input or input without a block gives the
  // no-key message.
  int found = PEM_read_bio(bio, &name, &header, &der, &len);
  BIO_free(bio);
  if (found != 1) return keyError("invalid private key: ssh: no key found");
  std::string type(name);
  // An ENCRYPTED header stops the body from being parsed at all.
  bool encrypted = header != nullptr && std::string_view(header).find("ENCRYPTED") != std::string_view::npos;
  KeyResult result;
  if (encrypted) {
    result = keyError("invalid private key: ssh: this private key is passphrase protected");
  } else if (type == "RSA PRIVATE KEY") {
    result = derKey(EVP_PKEY_RSA, der, len);
  } else if (type == "PRIVATE KEY") {
    // PKCS#8 can hold any algorithm, so the key type is only checked later, in decrypt.
    result = derKey(EVP_PKEY_NONE, der, len);
  } else if (type == "EC PRIVATE KEY") {
    result = derKey(EVP_PKEY_EC, der, len);
  } else if (type == "DSA PRIVATE KEY") {
    result = derKey(EVP_PKEY_DSA, der, len);
  } else if (type == "OPENSSH PRIVATE KEY") {
    result = openSshKey(std::string_view(reinterpret_cast<const char*>(der), static_cast<size_t>(len)));
  } else {
    result = keyError("invalid private key: ssh: unsupported key type " + GoQuote(type));
  }
  // Freed on every branch; openSshKey has already copied the values it needs into BIGNUMs.
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(der);
  return result;
}

// Checks run in order: ciphertext decoding, key parsing, key type, then decryption. The first that
// fails sets both failure and message.
RsaDecryptOutcome decrypt(std::string_view ciphertext_base64, std::string_view key_text) {
  RsaDecryptOutcome out;
  auto ciphertext = Base64Decode(ciphertext_base64);
  if (!ciphertext) {
    out.failure = RsaDecryptOutcome::Failure::Ciphertext;
    out.message = "failed to decode input " + GoQuote(ciphertext_base64) + ": cipher text must be base64-encoded";
    return out;
  }
  KeyResult key = parsePrivateKey(key_text);
  if (!key.key) {
    out.failure = RsaDecryptOutcome::Failure::Key;
    out.message = key.error;
    return out;
  }
  int baseId = EVP_PKEY_get_base_id(key.key.get());
  if (baseId != EVP_PKEY_RSA) {
    out.failure = RsaDecryptOutcome::Failure::Key;
    out.message = wrongKeyType(baseId);
    return out;
  }
  // Filled in ahead of time, so every early return below reports a decryption failure.
  out.failure = RsaDecryptOutcome::Failure::Decrypt;
  out.message = "failed to decrypt: crypto/rsa: decryption error";
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.key.get(), nullptr);
  if (ctx == nullptr) return out;
  std::vector<unsigned char> plain;
  size_t plainLen = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(ciphertext->data());
  bool ok = EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1;
  if (ok) {
    // Newer OpenSSL hides padding failures behind random output unless told not to.
    EVP_PKEY_CTX_ctrl_str(ctx, "rsa_pkcs1_implicit_rejection", "0");
    // The result of the control call above is not checked, so decryption goes on whether or not
    // that control is recognised. This first call passes a null output and only reports the buffer
    // size needed.
    ok = EVP_PKEY_decrypt(ctx, nullptr, &plainLen, in, ciphertext->size()) == 1;
  }
  if (ok) {
    plain.resize(plainLen);
    // The second call overwrites plainLen with the actual plaintext length, which can be smaller
    // than the buffer.
    ok = EVP_PKEY_decrypt(ctx, plain.data(), &plainLen, in, ciphertext->size()) == 1;
  }
  EVP_PKEY_CTX_free(ctx);
  if (!ok) return out;
  out.failure = RsaDecryptOutcome::Failure::None;
  out.message.clear();
  out.plaintext.assign(reinterpret_cast<const char*>(plain.data()), plainLen);
  return out;
}

}  // namespace

// The error queue is cleared on every outcome, success included.
RsaDecryptOutcome RsaDecrypt(std::string_view ciphertext_base64, std::string_view key_text) {
  RsaDecryptOutcome out = decrypt(ciphertext_base64, key_text);
  // Failed parses leave entries in OpenSSL's per-thread error queue; later users must not see them.
  ERR_clear_error();
  return out;
}

}  // namespace cw::hclfuncs
