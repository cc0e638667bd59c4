// The source that a Content-Security-Policy allows an inline script or
// style by: the sha256 of its text, as build-page.mjs writes it into a page
// and the tests' server into a page it puts a hook in.
import crypto from 'node:crypto';

export function policyHash(text) {
  return `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}
