// Steps through the portal the way a person does, shared by the browser test
// and the screenshot script.
import assert from 'node:assert/strict';

export const password = 'correct horse battery';

export async function createAccount(page, baseUrl, email) {
  await page.goto(`${baseUrl}/dashboard`);
  await page.getByText('Create account', { exact: true }).click();
  await page.getByLabel('E-mail').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.waitForURL(`${baseUrl}/dashboard`);
}

export async function signIn(page, baseUrl, email, secret = password) {
  await page.goto(`${baseUrl}/auth/desktop-auth?return_to=/dashboard`);
  await page.getByLabel('E-mail').fill(email);
  await page.getByLabel('Password').fill(secret);
  await page.getByRole('button', { name: 'Continue' }).click();
}

export async function createSession(page, baseUrl, fields) {
  await page.goto(`${baseUrl}/dashboard`);
  await page.getByLabel('Company name').fill(fields.company);
  await page.getByLabel('Target role / position').fill(fields.role);
  await page.getByLabel('Job description / requirements').fill(fields.description);
  if (fields.language)
    await page.getByLabel('Language').selectOption(fields.language);
  await page.getByRole('button', { name: 'Create session' }).click();
  await page.waitForURL(`${baseUrl}/dashboard`);
}

// Presses a session's "Start Session" and reads the desktop link it answers
// with. The browser's own POST goes to the server; its answer is kept from
// the browser, which has no app to open the link with.
export async function startSession(page, title) {
  let answered;
  const handOver = new Promise((resolve) => { answered = resolve; });
  await page.route('**/dashboard/sessions/*/start', async (route) => {
    const response = await route.fetch({ maxRedirects: 0 });
    answered({ status: response.status(), location: response.headers().location });
    await route.fulfill({ status: 204 });
  });
  await page.getByRole('button', { name: `Start Session ${title}` }).click();
  const { status, location } = await handOver;
  await page.unrouteAll();
  assert.equal(status, 303);
  return new URL(location);
}

export async function api(baseUrl, method, path, token, body) {
  const response = await fetch(`${baseUrl}${path}`, {
    method,
    headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...(body ? { 'Content-Type': 'application/json' } : {}) },
    body: body ? JSON.stringify(body) : undefined,
  });
  return { status: response.status, json: await response.json().catch(() => ({})) };
}

export async function tokenIsValid(baseUrl, token) {
  const { json } = await api(baseUrl, 'GET', `/api/session/verify-token?token=${encodeURIComponent(token)}`);
  return json.valid === true;
}

export const starAnswer = [
  '**Situation:** Our checkout timed out at peak, losing orders.',
  '**Task:** Bring p99 latency under 300 ms before the sale.',
  '**Action:** Added a read-through cache and moved writes to a queue.',
  '**Result:** p99 fell from 2.1 s to 240 ms; no lost orders.',
  '',
  '### What I would do differently',
  '- Load-test earlier',
  '- Share the runbook',
  '',
  '```python',
  'cache.get(key) or db.read(key)',
  '```',
].join('\n');

export function completion() {
  return {
    status: 'completed', duration_seconds: 754,
    transcript: [
      '[14:02] Interviewer: Tell me about a time you fixed a performance problem.',
      '[14:03] Candidate: At Acme our checkout timed out at peak.',
      '[14:04] Interviewer: What did you measure first?',
      '[14:05] Candidate: p99 latency per endpoint, then the database.',
    ].join('\n'),
    ai_suggestions: [
      { question: 'Tell me about a time you fixed a performance problem.', answer: starAnswer,
        timestamp: '14:02', source: 'Audio 14:02' },
      { question: 'What did you measure first? <script>alert(1)</script>',
        answer: '1. **p99 latency** per endpoint\n2. Slow queries', timestamp: '14:04', source: 'Audio 14:04' },
    ],
  };
}
