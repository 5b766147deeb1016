#!/usr/bin/env python3
"""A local stand-in for STS, IAM and KMS, for the client's tests.

Every signed request is checked with botocore's own SigV4 signer, which knows
nothing of our code: the signature is recomputed over the headers the request
says it signed and compared. A wrong secret, region or service in the scope
gets SignatureDoesNotMatch, as from the real services.

Prints "PORT <n> PID <pid>" on its first line, then serves on 127.0.0.1
until killed, its parent goes, or two minutes pass.
"""
import argparse
import base64
import datetime
import hmac
import json
import os
import re
import secrets
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

ACCOUNT = "123456789012"
OTHER_ACCOUNT = "210987654321"
STS_NS = "https://sts.amazonaws.com/doc/2011-06-15/"
IAM_NS = "https://iam.amazonaws.com/doc/2010-05-08/"
VALID_WEB_TOKEN = "valid-web-identity-token"
CIPHERTEXT_PREFIX = b"fakekms:"

# Long-term keys the fake knows: access key -> identity and behaviour.
USERS = {
    "AKIDEXAMPLE": {
        "secret": "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
        "account": ACCOUNT,
        "arn": f"arn:aws:iam::{ACCOUNT}:user/dev",
        "user_id": "AIDAEXAMPLEDEVUSER",
        "aliases": ["copperwick-dev"],
    },
    "AKIDNOALIAS": {
        "secret": "noAliasSecretKey0000000000000000000000000",
        "account": OTHER_ACCOUNT,
        "arn": f"arn:aws:iam::{OTHER_ACCOUNT}:user/ci",
        "user_id": "AIDAEXAMPLECIUSER",
        "aliases": [],
    },
    # Answers only after the client has long given up.
    "AKIDSLOW": {
        "secret": "slowSecretKey000000000000000000000000000",
        "account": ACCOUNT,
        "arn": f"arn:aws:iam::{ACCOUNT}:user/slow",
        "user_id": "AIDAEXAMPLESLOW",
        "aliases": [],
        "delay": 30,
    },
    # Accepted, then answered with something that is not the service's format.
    "AKIDGARBAGE": {
        "secret": "garbageSecretKey000000000000000000000000",
        "account": ACCOUNT,
        "arn": "",
        "user_id": "",
        "aliases": [],
        "broken": (200, "text/plain", b"\x00\xffnot xml at all"),
    },
    "AKIDPROXYPAGE": {
        "secret": "proxyPageSecretKey0000000000000000000000",
        "account": ACCOUNT,
        "arn": "",
        "user_id": "",
        "aliases": [],
        "broken": (502, "text/html", b"<html><body><h1>502 Bad Gateway</h1></body></html>"),
    },
    # A valid answer that leaves the identity's fields out.
    "AKIDSPARSE": {
        "secret": "sparseSecretKey00000000000000000000000000",
        "sparse": True,
        "aliases": [],
    },
}

sessions = {}  # temporary access key -> identity with "secret" and "token"
requests_seen = []
lock = threading.Lock()


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Refusal(Exception):
    def __init__(self, status, code, message):
        super().__init__(message)
        self.status, self.code, self.message = status, code, message


AUTH_RE = re.compile(
    r"^AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/([^/]+)/aws4_request, "
    r"SignedHeaders=([a-z0-9;-]+), Signature=([0-9a-f]{64})$")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    expected_region = "eu-central-1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/__requests":
            with lock:
                self.answer(200, "application/json", json.dumps(requests_seen).encode())
        else:
            self.answer(404, "text/plain", b"not found")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        target = self.headers.get("X-Amz-Target", "")
        is_json = target.startswith("TrentService.")
        try:
            if is_json:
                self.kms(target[len("TrentService."):], body)
            else:
                self.query(body)
        except Refusal as r:
            if is_json:
                # The JSON services name a bad signature differently.
                code = "InvalidSignatureException" if r.code == "SignatureDoesNotMatch" else r.code
                payload = json.dumps({"__type": code, "message": r.message}).encode()
                self.answer(r.status, "application/x-amz-json-1.1", payload)
            else:
                payload = (f'<ErrorResponse xmlns="{STS_NS}"><Error><Type>Sender</Type>'
                           f"<Code>{r.code}</Code><Message>{xml_escape(r.message)}</Message></Error>"
                           "<RequestId>00000000-0000-0000-0000-000000000000</RequestId></ErrorResponse>")
                self.answer(r.status, "text/xml", payload.encode())

    def answer(self, status, content_type, payload):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    # --- signature -------------------------------------------------------

    def verify(self, body, service, region):
        """Checks the signature; returns the caller's key and identity."""
        auth = self.headers.get("Authorization")
        if not auth:
            raise Refusal(403, "MissingAuthenticationToken", "Request is missing Authentication Token")
        m = AUTH_RE.match(auth)
        if not m:
            raise Refusal(400, "IncompleteSignature", "Authorization header is malformed")
        key, date, scope_region, scope_service, signed, signature = m.groups()
        with lock:
            identity = USERS.get(key) or sessions.get(key)
        if identity is None:
            raise Refusal(403, "InvalidClientTokenId", "The security token included in the request is invalid.")
        amz_date = self.headers.get("X-Amz-Date", "")
        if not amz_date.startswith(date):
            raise Refusal(403, "SignatureDoesNotMatch", "Date in Credential scope does not match X-Amz-Date")
        when = datetime.datetime.strptime(amz_date, "%Y%m%dT%H%M%SZ").replace(tzinfo=datetime.timezone.utc)
        if abs((datetime.datetime.now(datetime.timezone.utc) - when).total_seconds()) > 900:
            raise Refusal(403, "SignatureDoesNotMatch", "Signature expired")
        names = signed.split(";")
        for required in ("host", "x-amz-date"):
            if required not in names:
                raise Refusal(403, "SignatureDoesNotMatch", f"{required} must be signed")
        token = identity.get("token")
        if token is not None:
            if self.headers.get("X-Amz-Security-Token") != token or "x-amz-security-token" not in names:
                raise Refusal(403, "InvalidClientTokenId", "The security token included in the request is invalid.")

        headers = {}
        for name in names:
            value = self.headers.get(name)
            if value is None:
                raise Refusal(403, "SignatureDoesNotMatch", f"signed header {name} is missing")
            headers[name] = value
        request = AWSRequest(method=self.command, url=f"http://{self.headers['Host']}{self.path}",
                             data=body, headers=headers)
        request.context["timestamp"] = amz_date
        # Recomputed with the region and service this endpoint expects, so a
        # request scoped to anything else does not match either.
        signer = SigV4Auth(Credentials(key, identity["secret"], token), service, region)
        canonical = signer.canonical_request(request)
        expected = signer.signature(signer.string_to_sign(request, canonical), request)
        if scope_service != service or scope_region != region or not hmac.compare_digest(expected, signature):
            raise Refusal(403, "SignatureDoesNotMatch",
                          "The request signature we calculated does not match the signature you provided.")
        delay = identity.get("delay")
        if delay:
            time.sleep(delay)
        return key, identity

    def record(self, service, action, key, region):
        with lock:
            requests_seen.append({"service": service, "action": action, "key": key, "region": region})

    # --- query protocol: STS and IAM -------------------------------------

    def query(self, body):
        params = dict(urllib.parse.parse_qsl(body.decode(), keep_blank_values=True))
        action = params.get("Action", "")
        if action == "AssumeRoleWithWebIdentity":
            self.record("sts", action, None, None)
            return self.web_identity(params)
        auth = self.headers.get("Authorization", "")
        scope = AUTH_RE.match(auth)
        service = "iam" if action == "ListAccountAliases" else "sts"
        region = "us-east-1" if service == "iam" else self.expected_region
        key, identity = self.verify(body, service, region)
        self.record(service, action, key, scope.group(3) if scope else None)
        if "broken" in identity:
            return self.answer(*identity["broken"])
        if action == "GetCallerIdentity":
            if identity.get("sparse"):
                return self.xml_result(STS_NS, action, f"<Account>{ACCOUNT}</Account>")
            result = (f"<Arn>{identity['arn']}</Arn><UserId>{identity['user_id']}</UserId>"
                      f"<Account>{identity['account']}</Account>")
            return self.xml_result(STS_NS, action, result)
        if action == "ListAccountAliases":
            members = "".join(f"<member>{a}</member>" for a in identity["aliases"])
            result = f"<IsTruncated>false</IsTruncated><AccountAliases>{members}</AccountAliases>"
            return self.xml_result(IAM_NS, action, result)
        if action == "AssumeRole":
            return self.assume(params, identity["account"], action)
        raise Refusal(400, "InvalidAction", f"Could not find operation {action}")

    def web_identity(self, params):
        if params.get("WebIdentityToken") != VALID_WEB_TOKEN:
            raise Refusal(400, "InvalidIdentityToken", "The web identity token that was passed could not be validated.")
        return self.assume(params, ACCOUNT, "AssumeRoleWithWebIdentity")

    def assume(self, params, account, action):
        arn = params.get("RoleArn", "")
        session = params.get("RoleSessionName", "")
        m = re.match(r"^arn:aws:iam::(\d{12}):role/(.+)$", arn)
        if not m or not session:
            raise Refusal(400, "ValidationError", "RoleArn and RoleSessionName are required")
        if m.group(2) == "Forbidden":
            raise Refusal(403, "AccessDenied", f"User is not authorized to perform: sts:AssumeRole on resource: {arn}")
        duration = params.get("DurationSeconds")
        if duration is not None and not 900 <= int(duration) <= 43200:
            raise Refusal(400, "ValidationError", "DurationSeconds must be between 900 and 43200")
        key = "ASIA" + secrets.token_hex(8).upper()
        identity = {
            "secret": secrets.token_urlsafe(30),
            "token": secrets.token_urlsafe(60),
            "account": m.group(1),
            "arn": f"arn:aws:sts::{m.group(1)}:assumed-role/{m.group(2)}/{session}",
            "user_id": f"AROAEXAMPLEROLE:{session}",
            "aliases": ["assumed-" + m.group(2).lower()],
        }
        with lock:
            sessions[key] = identity
        creds = (f"<Credentials><AccessKeyId>{key}</AccessKeyId>"
                 f"<SecretAccessKey>{identity['secret']}</SecretAccessKey>"
                 f"<SessionToken>{identity['token']}</SessionToken>"
                 "<Expiration>2030-01-01T00:00:00Z</Expiration></Credentials>")
        user = f"<AssumedRoleUser><Arn>{identity['arn']}</Arn><AssumedRoleId>{identity['user_id']}</AssumedRoleId></AssumedRoleUser>"
        return self.xml_result(STS_NS, action, creds + user)

    def xml_result(self, ns, action, inner):
        payload = (f'<{action}Response xmlns="{ns}"><{action}Result>{inner}</{action}Result>'
                   f"<ResponseMetadata><RequestId>11111111-1111-1111-1111-111111111111</RequestId>"
                   f"</ResponseMetadata></{action}Response>")
        self.answer(200, "text/xml", payload.encode())

    # --- JSON protocol: KMS ----------------------------------------------

    def kms(self, operation, body):
        try:
            request = json.loads(body)
        except ValueError:
            raise Refusal(400, "SerializationException", "body is not JSON")
        if operation != "Decrypt":
            raise Refusal(400, "UnknownOperationException", operation)
        # The key's region is the one the request must be signed for.
        key_id = request.get("KeyId", "")
        parts = key_id.split(":")
        region = parts[3] if len(parts) > 5 and parts[0] == "arn" else self.expected_region
        key, _ = self.verify(body, "kms", region)
        self.record("kms", operation, key, region)
        try:
            blob = base64.b64decode(request.get("CiphertextBlob", ""), validate=True)
        except ValueError:
            raise Refusal(400, "SerializationException", "CiphertextBlob is not base64")
        if not blob.startswith(CIPHERTEXT_PREFIX):
            raise Refusal(400, "InvalidCiphertextException", "")
        sealed = json.loads(blob[len(CIPHERTEXT_PREFIX):])
        if key_id and key_id != sealed["key"]:
            raise Refusal(400, "IncorrectKeyException",
                          "The key ID in the request does not identify a CMK that can perform this operation.")
        if request.get("EncryptionContext", {}) != sealed.get("context", {}):
            raise Refusal(400, "InvalidCiphertextException", "")
        answer = {"KeyId": sealed["key"], "Plaintext": sealed["plaintext"], "EncryptionAlgorithm": "SYMMETRIC_DEFAULT"}
        self.answer(200, "application/x-amz-json-1.1", json.dumps(answer).encode())


def watch_parent(parent):
    deadline = time.monotonic() + 120
    while os.getppid() == parent and time.monotonic() < deadline:
        time.sleep(0.2)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--region", default="eu-central-1", help="region STS requests must be signed for")
    args = parser.parse_args()
    Handler.expected_region = args.region
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    print(f"PORT {server.server_address[1]} PID {os.getpid()}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
