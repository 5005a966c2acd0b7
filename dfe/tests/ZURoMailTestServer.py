#!/usr/bin/python3
"""SMTP server for the e-mail sender's tests, on 127.0.0.1.

It listens on a port chosen at start and prints that port on its first line of
output, then serves until it is stopped (by its PID) or until --lifetime seconds
have passed. Every message received is stored in --dir as NNN.eml (the DATA as
received), NNN.envelope (the MAIL and RCPT commands' addresses with their
parameters, and the account that logged in), NNN.headers (every header, decoded)
and NNN.structure (the MIME tree, one part per line, indented two spaces per
level; each leaf's decoded bytes are written to NNN.partK and named there).

Modes: plain; starttls (STARTTLS offered and required before MAIL); tls
(implicit TLS from the first byte). --auth USER:PASSWORD requires a login with
that one account. --dsn announces DSN and accepts the NOTIFY and ORCPT
parameters of RCPT TO. --refuse-rcpt-once answers the first RCPT TO it gets
with a temporary failure (451).
"""

import argparse
import asyncio
import email
import email.policy
import logging
import os
import signal
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class TestSMTP(SMTP):
    """aiosmtpd refuses every RCPT parameter; with DSN on, the DSN ones are
    taken out before the address is checked and kept for the record."""

    dsn = False

    async def smtp_RCPT(self, arg):
        if self.event_handler.refuse_rcpt_once:
            self.event_handler.refuse_rcpt_once = False
            await self.push("451 4.3.0 Try again later")
            return
        dsn_params = []
        if self.dsn and arg:
            words = arg.split()
            kept = []
            for w in words:
                if w.upper().startswith(("NOTIFY=", "ORCPT=")):
                    dsn_params.append(w)
                else:
                    kept.append(w)
            arg = " ".join(kept)
        envelope = self.envelope
        before = len(envelope.rcpt_tos) if envelope else 0
        await super().smtp_RCPT(arg)
        envelope = self.envelope
        if envelope is not None and len(envelope.rcpt_tos) > before:
            if not hasattr(envelope, "rcpt_params"):
                envelope.rcpt_params = []
            envelope.rcpt_params.append((envelope.rcpt_tos[-1], dsn_params))


class Handler:
    def __init__(self, folder, dsn, refuse_rcpt_once):
        self.folder = folder
        self.dsn = dsn
        self.refuse_rcpt_once = refuse_rcpt_once
        self.count = 0

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.dsn:
            responses.insert(len(responses) - 1, "250-DSN")
        return responses

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        lines = []
        mail_options = " ".join(envelope.mail_options)
        lines.append(("MAIL FROM:<%s> %s" % (envelope.mail_from, mail_options)).rstrip())
        params = dict()
        for address, p in getattr(envelope, "rcpt_params", []):
            params.setdefault(address, []).append(p)
        for address in envelope.rcpt_tos:
            p = params.get(address, [[]])
            lines.append(("RCPT TO:<%s> %s" % (address, " ".join(p.pop(0) if p else []))).rstrip())
        if getattr(session, "account", None):
            lines.append("AUTH %s" % session.account)
        write_text(base + ".envelope", lines)

        message = email.message_from_bytes(envelope.original_content or envelope.content,
                                           policy=email.policy.default)
        # A line break inside a decoded value is shown as \r or \n.
        headers = ["%s: %s" % (name, str(value).replace("\r", "\\r").replace("\n", "\\n"))
                   for name, value in message.items()]
        write_text(base + ".headers", headers)
        structure = []
        describe(message, 0, base, structure, [0])
        write_text(base + ".structure", structure)
        # The files are complete: the test waits for this one.
        write_text(base + ".done", [])
        return "250 Message accepted for delivery"


def describe(part, depth, base, out, counter):
    line = "  " * depth + part.get_content_type()
    if part.get_content_maintype() == "multipart":
        # A multipart without parts has no list of them.
        out.append(line)
        if part.is_multipart():
            for sub in part.iter_parts():
                describe(sub, depth + 1, base, out, counter)
        return
    counter[0] += 1
    cid = part.get("Content-ID")
    if cid:
        line += "; cid=" + str(cid).strip()
    disposition = part.get_content_disposition()
    if disposition:
        line += "; disposition=" + disposition
    filename = part.get_filename()
    if filename:
        line += "; filename=" + filename
    charset = part.get_content_charset()
    if charset:
        line += "; charset=" + charset
    line += "; part=%d" % counter[0]
    out.append(line)
    with open("%s.part%d" % (base, counter[0]), "wb") as f:
        f.write(part.get_payload(decode=True) or b"")


def write_text(path, lines):
    with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        for line in lines:
            f.write(line + "\n")
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--auth")
    parser.add_argument("--dsn", action="store_true")
    parser.add_argument("--refuse-rcpt-once", action="store_true")
    parser.add_argument("--dir", required=True)
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args()
    # An account without TLS is what the plain mode's tests want: no warnings.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    context = None
    if args.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    account = None
    if args.auth:
        user, _, password = args.auth.partition(":")
        account = (user.encode(), password.encode())

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and (auth_data.login, auth_data.password) == account
        if ok:
            session.account = auth_data.login.decode("utf-8", "replace")
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Handler(args.dir, args.dsn, args.refuse_rcpt_once)

    def factory():
        server = TestSMTP(handler,
                          hostname="mail.teste.local",
                          tls_context=context if args.mode == "starttls" else None,
                          require_starttls=args.mode == "starttls",
                          authenticator=authenticator if account else None,
                          auth_required=account is not None,
                          auth_require_tls=False,
                          loop=loop)
        server.dsn = args.dsn
        return server

    server = loop.run_until_complete(
        loop.create_server(factory, host="127.0.0.1", port=0,
                           ssl=context if args.mode == "tls" else None))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.call_later(args.lifetime, loop.stop)
    loop.run_forever()
    server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
