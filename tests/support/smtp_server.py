#!/usr/bin/python3
"""SMTP server for the mail tests, on Debian's python3-aiosmtpd.

Listens on 127.0.0.1 in one of three modes:
  plain     no TLS offered; AUTH LOGIN and PLAIN allowed over plain TCP
  starttls  STARTTLS offered and required before any mail or login
  tls       TLS from the first byte (implicit TLS)
With --user and --password a login is required before MAIL. With --no-auth
no AUTH is offered (and a login is refused), as by a relay that takes mail
from its network without one.

Every received message is saved in --out as NNNN.eml (the raw data) and
NNNN.json: envelope sender and recipients, the login used, the headers as
Python's e-mail parser decodes them, the mailboxes of From, To, Cc and Bcc
(name and address), the text body (line ends as "\n"), and the attachments, each saved as
NNNN-att-K.bin. The .json file is written last and whole, so a reader that
finds it finds the message complete. Every login attempt is appended to
auth.jsonl (mechanism, login, password, accepted).

Prints "READY <port>" on stdout once it listens (with --port 0 the system
chooses the port) and runs until it is terminated.
"""
import argparse
import asyncio
import json
import os
import signal
import ssl
import sys
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult


def write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


class Recorder:
    def __init__(self, out, require_login):
        self.out = out
        self.count = 0
        self.require_login = require_login

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.require_login and not session.authenticated:
            return "530 5.7.0 Authentication required"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.out, "%04d" % self.count)
        raw = envelope.original_content or envelope.content
        if isinstance(raw, str):
            raw = raw.encode("utf-8", "surrogateescape")
        write_atomically(base + ".eml", raw)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "login": (session.auth_data.login.decode("utf-8", "replace")
                      if session.authenticated and session.auth_data is not None else None),
            "headers": [],
            "body": None,
            "attachments": [],
        }
        try:
            msg = BytesParser(policy=policy.default).parsebytes(raw)
            record["headers"] = [[k, str(v)] for k, v in msg.items()]
            for field in ("From", "To", "Cc", "Bcc"):
                if field in msg:
                    record[field.lower()] = [{"name": a.display_name, "address": a.addr_spec}
                                             for a in msg[field].addresses]
            body = msg.get_body(preferencelist=("plain",))
            # Line ends as a reader shows them.
            record["body"] = body.get_content().replace("\r\n", "\n") if body is not None else None
            for k, part in enumerate(msg.iter_attachments(), start=1):
                name = "%s-att-%d.bin" % (base, k)
                write_atomically(name, part.get_payload(decode=True) or b"")
                record["attachments"].append({
                    "filename": part.get_filename(),
                    "content_type": part.get_content_type(),
                    "file": name,
                })
        except Exception as e:  # keep the raw message; tell the test
            record["parse_error"] = repr(e)
        write_atomically(base + ".json", json.dumps(record, indent=1).encode("utf-8"))
        return "250 2.0.0 Message accepted for delivery"


def make_authenticator(out, user, password):
    log = os.path.join(out, "auth.jsonl")

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        given = auth_data.password.decode("utf-8", "replace")
        ok = login == user and given == password
        with open(log, "a", encoding="utf-8") as f:
            f.write(json.dumps({"mechanism": mechanism, "login": login,
                                "password": given, "accepted": ok}) + "\n")
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    return authenticator


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--mode", choices=("plain", "starttls", "tls"), required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--out", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--mechanisms", default="LOGIN,PLAIN",
                   help="comma-separated AUTH mechanisms offered")
    p.add_argument("--no-auth", action="store_true",
                   help="offer no AUTH at all (plain mode)")
    a = p.parse_args()
    os.makedirs(a.out, exist_ok=True)

    context = None
    if a.mode != "plain":
        if not (a.cert and a.key):
            p.error("--cert and --key are needed for TLS modes")
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    require_login = bool(a.user)
    offered = {m.strip().upper() for m in a.mechanisms.split(",") if m.strip()}
    excluded = [m for m in ("LOGIN", "PLAIN") if m not in offered]
    handler = Recorder(a.out, require_login)
    authenticator = make_authenticator(a.out, a.user or "", a.password or "")

    def factory():
        return SMTP(
            handler,
            hostname="localhost",
            tls_context=context if a.mode == "starttls" else None,
            require_starttls=a.mode == "starttls",
            # Implicit TLS is TLS from the start; aiosmtpd only knows of STARTTLS.
            # Requiring TLS for AUTH on a plain connection hides AUTH altogether.
            auth_require_tls=a.mode == "starttls" or (a.no_auth and a.mode == "plain"),
            auth_exclude_mechanism=excluded,
            authenticator=authenticator,
        )

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=a.port,
        ssl=context if a.mode == "tls" else None))
    port = server.sockets[0].getsockname()[1]
    print("READY %d" % port, flush=True)
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()
        loop.run_until_complete(server.wait_closed())
        loop.close()


if __name__ == "__main__":
    sys.exit(main())
